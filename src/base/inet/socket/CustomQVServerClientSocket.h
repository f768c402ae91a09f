#pragma once

#include <cstdint>
#include <string>

#include "base/inet/socket/CustomServerClientSocket.h"
#include "base/inet/socket/FrameParser.h"
#include "base/inet/socket/PacketReader.h"

namespace kolib::inet::socket {

// The length of a Flash client's socket-policy request: "<policy-file-request/>" and its zero byte.
inline constexpr size_t kPolicyRequestLength = 23;
inline constexpr const char* kPolicyAnswer =
    "<?xml version=\"1.0\"?><cross-domain-policy><allow-access-from domain=\"*\" "
    "to-ports=\"*\"/></cross-domain-policy>";
// A request is small; a frame announcing more than this closes the connection instead of waiting forever.
inline constexpr uint32_t kMaxFrameLength = 1024 * 1024;
// What a connection may hold unparsed: one whole frame of the largest size and a little more.
inline constexpr size_t kMaxUnparsedBytes = kMaxFrameLength + kFrameHeaderSize + 4096;

// The connection a game movie opens to the file service ("QV" is the name of the game's framed protocol):
// an optional socket-policy request, four handshake bytes that CheckMagic must accept, then frames in both
// directions.
class CCustomQVServerClientSocket : public CCustomServerClientSocket, private IFrameSink {
public:
    CCustomQVServerClientSocket() { SetReceiveLimit(kMaxUnparsedBytes); }

    void NotifyDisconnected() override;
    void ProcessData(ReceiveBuffer& buffer) override;
    // A connection that has not shaken hands within the idle time is closed: it only holds a descriptor.
    void OnIdle() override;

    // The protocol's hooks, all called by the server's data thread while it parses: a whole frame after
    // the handshake; whether four handshake bytes are this protocol's; the handshake has been accepted.
    virtual void HandlePacket(uint8_t command, CPacketReader& reader) = 0;
    virtual bool CheckMagic(uint32_t value) = 0;
    virtual void OnHandshake() {}

    // A packet that starts a frame: magic, room for the length, the command byte.
    CDataPacket* BeginPacket(uint8_t command);
    // Writes the frame length and queues the packet.
    void SendPacket(CDataPacket* packet);

    // Also whole requests that were left unparsed while replies waited (the parser pauses then).
    bool HasReadyInput() const override;

    bool HandshakeDone() const { return m_handshakeDone; }
    const std::string& PeerName() const { return m_peerName; }

private:
    void OnFrame(uint8_t command, const uint8_t* payload, size_t length) override;
    void OnEmptyFrame() override;
    void OnResync(size_t skipped) override;
    void OnNoHeader() override;
    void OnOversized(uint32_t length) override;
    // Requests stop being parsed while the replies of earlier ones wait unread.
    bool Paused() const override { return OverQueueLimit(); }

    bool m_handshakeDone = false;
    bool m_oversized = false;
    std::string m_peerName;
};

}  // namespace kolib::inet::socket
