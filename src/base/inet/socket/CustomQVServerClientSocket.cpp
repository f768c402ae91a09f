/*
 * Turns the bytes received on a connection into handled requests and builds the framed replies.
 * ProcessData is the entry: before the handshake it answers a policy request or checks four magic
 * bytes, and afterwards it gives the buffer to ParseFrames, which reports back through the On...
 * callbacks. m_handshakeDone decides which stage applies, and m_oversized carries a callback's
 * verdict back to ProcessData. Replies start with BeginPacket and must end with SendPacket, which
 * fills in the length.
 */
#include "base/inet/socket/CustomQVServerClientSocket.h"

#include <cstring>

#include "base/Log.h"

namespace kolib::inet::socket {

void CCustomQVServerClientSocket::NotifyDisconnected() {
    CCustomServerClientSocket::NotifyDisconnected();
    // Without this reset, the object would count as past its handshake after the connection is
    // gone.
    m_handshakeDone = false;
    m_peerName.clear();
}

void CCustomQVServerClientSocket::OnIdle() {
    // Once the handshake is done, an idle connection is left open here.
    if (!m_handshakeDone) {
        Log(kLogInfo, "a connection sent no handshake in time: closing");
        Close();
    }
}

void CCustomQVServerClientSocket::ProcessData(ReceiveBuffer& buffer) {
    if (!IsConnected()) {
        CCustomWorkSocket::ProcessData(buffer);
        MergeBuffers();
        return;
    }
    if (buffer.Unread() == 0) {
        MergeBuffers();
        return;
    }
    if (!m_handshakeDone) {
        if (buffer.Unread() == kPolicyRequestLength) {
            // Answered once: the request is taken as read, so a client that stays connected does not get
            // the answer again on every pass.
            Log(kLogInfo, "Send policy datasize= %zu", kPolicyRequestLength);
            CDataPacket* packet = AllocPacket();
            packet->WriteString(kPolicyAnswer);
            QueuePacket(packet);
            // m_handshakeDone stays false, so the four handshake bytes are still expected after
            // the policy request.
            buffer.readPosition += kPolicyRequestLength;
            MergeBuffers();
            return;
        }
        // One to three bytes stay unread until the rest of the handshake arrives.
        if (buffer.Unread() >= 4) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.readPosition);
            // Least significant byte first, whatever the host's byte order: 01 02 00 00 gives
            // 0x0201, which is 513.
            const uint32_t value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                   (static_cast<uint32_t>(bytes[2]) << 16) |
                                   (static_cast<uint32_t>(bytes[3]) << 24);
            if (!CheckMagic(value)) {
                Log(kLogInfo, "check 失败，关闭");
                Close();
                MergeBuffers();
                return;
            }
            m_handshakeDone = true;
            m_peerName = "Swf Client";
            buffer.readPosition += 4;
            OnHandshake();
        }
    }
    // Not an else branch: frames that arrived together with the handshake are parsed in the same
    // call.
    if (m_handshakeDone) {
        const auto* data = reinterpret_cast<const uint8_t*>(buffer.memory);
        const size_t start = static_cast<size_t>(buffer.readPosition - buffer.memory);
        // OnOversized may set this during ParseFrames. The connection is closed only after parsing
        // has returned and the read position is stored.
        m_oversized = false;
        const size_t position = ParseFrames(data, buffer.length, start, kMaxFrameLength, *this);
        buffer.readPosition = buffer.memory + position;
        if (m_oversized) {
            Close();
        }
    }
    MergeBuffers();
}

bool CCustomQVServerClientSocket::HasReadyInput() const {
    if (CCustomWorkSocket::HasReadyInput()) {
        return true;
    }
    // ProcessData leaves at most three bytes unread before the handshake, and those can only wait
    // for more from the peer.
    if (!m_handshakeDone) {
        return false;
    }
    const ReceiveBuffer& buffer = ProcessingBuffer();
    return HasFrameWork(reinterpret_cast<const uint8_t*>(buffer.readPosition), buffer.Unread(),
                        kMaxFrameLength);
}

void CCustomQVServerClientSocket::OnFrame(uint8_t command, const uint8_t* payload, size_t length) {
    if (!IsConnected()) {
        return;  // an earlier frame's handler closed the connection
    }
    CPacketReader reader(payload, payload + length);
    HandlePacket(command, reader);
}

void CCustomQVServerClientSocket::OnEmptyFrame() {
    Log(kLogWarning, "%s recv invalid server packet, packet size to few(%d)", m_peerName.c_str(), 0);
}

void CCustomQVServerClientSocket::OnResync(size_t skipped) {
    Log(kLogWarning, "%s recv invalid server data, proto header refound after %d bytes", m_peerName.c_str(),
        static_cast<int>(skipped));
}

void CCustomQVServerClientSocket::OnNoHeader() {
    Log(kLogWarning, "%s recv invalid server data, proto header can not be found", m_peerName.c_str());
}

void CCustomQVServerClientSocket::OnOversized(uint32_t length) {
    Log(kLogWarning, "%s sent a frame of %u bytes, more than the %u allowed: closing", m_peerName.c_str(),
        length, kMaxFrameLength);
    m_oversized = true;
}

CDataPacket* CCustomQVServerClientSocket::BeginPacket(uint8_t command) {
    CDataPacket* packet = AllocPacket();
    // Bytes 0 to 3 hold the magic, 4 to 7 are kept for the length, and the command follows at byte
    // 8.
    packet->WriteUInt32(kFrameMagic);
    packet->Reserve(4);
    packet->WriteByte(command);
    return packet;
}

void CCustomQVServerClientSocket::SendPacket(CDataPacket* packet) {
    // The header is not counted. A packet shorter than kFrameHeaderSize would wrap around to a
    // huge length, so pass only packets from BeginPacket. A length of 258 is written as 02 01 00
    // 00.
    const uint32_t length = static_cast<uint32_t>(packet->Size() - kFrameHeaderSize);
    const uint8_t bytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    std::memcpy(packet->Memory() + 4, bytes, 4);
    QueuePacket(packet);
}

}  // namespace kolib::inet::socket
