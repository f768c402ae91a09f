#include "base/inet/socket/CustomWorkSocket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "base/Log.h"
#include "base/Tick.h"

namespace kolib::inet::socket {

namespace {

constexpr size_t kGrowStep = 8192;
constexpr size_t kReceiveChunk = 4096;

}  // namespace

CCustomWorkSocket::CCustomWorkSocket() : m_messages(&m_messageLock) {
    for (ReceiveBuffer& buffer : m_buffers) {
        Grow(buffer, kGrowStep);
    }
    // A connection is made when it is accepted: its idle time counts from then, not from the tick's zero.
    m_lastActivity = GetTickMs();
}

CCustomWorkSocket::~CCustomWorkSocket() {
    m_messages.Drain([](tagAppInternalMessage* message) { delete message; });
    for (ReceiveBuffer& buffer : m_buffers) {
        std::free(buffer.memory);
    }
}

void CCustomWorkSocket::Grow(ReceiveBuffer& buffer, size_t extra) {
    const size_t readOffset = static_cast<size_t>(buffer.readPosition - buffer.memory);
    const size_t capacity = buffer.capacity + extra;
    // One byte more than the capacity for the zero byte that always follows the data.
    char* grown = static_cast<char*>(std::realloc(buffer.memory, capacity + 1));
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    buffer.memory = grown;
    buffer.readPosition = grown + readOffset;
    buffer.capacity = capacity;
    buffer.memory[buffer.length] = '\0';
}

void CCustomWorkSocket::EmptyReceiveBuffers() {
    for (ReceiveBuffer& buffer : m_buffers) {
        buffer.length = 0;
        buffer.readPosition = buffer.memory;
        buffer.memory[0] = '\0';
    }
}

void CCustomWorkSocket::NotifyDisconnected() {
    CCustomSocket::NotifyDisconnected();
    EmptyReceiveBuffers();
}

void CCustomWorkSocket::ProcessData(ReceiveBuffer& buffer) {
    buffer.readPosition = buffer.memory;
    buffer.length = 0;
    buffer.memory[0] = '\0';
}

void CCustomWorkSocket::HandleInternalMessage(uint32_t, const uint32_t (&)[8]) {}

void CCustomWorkSocket::PostInternalMessage(uint32_t message, const uint32_t (&params)[8]) {
    auto* record = new tagAppInternalMessage;
    record->message = message;
    std::copy(std::begin(params), std::end(params), record->params);
    m_messages.Append(record);
}

void CCustomWorkSocket::ReceiveLoop() {
    const uint64_t start = GetTickMs();
    while (HeldBytes() < m_receiveLimit) {
        const size_t want = std::min(kReceiveChunk, m_receiveLimit - HeldBytes());
        if (m_incoming->capacity - m_incoming->length < want) {
            Grow(*m_incoming, std::max(kGrowStep, want));
        }
        const SocketResult got = Recv(m_incoming->memory + m_incoming->length, want, 0);
        if (!got) {
            return;
        }
        m_incoming->length += got.Bytes();
        m_incoming->memory[m_incoming->length] = '\0';
        m_lastActivity = start;
    }
}

void CCustomWorkSocket::MergeBuffers() {
    ReceiveBuffer& processing = *m_processing;
    ReceiveBuffer& incoming = *m_incoming;
    m_unoffered = incoming.length > 0;
    if (processing.Unread() == 0) {
        std::swap(m_incoming, m_processing);
        m_incoming->length = 0;
        m_incoming->memory[0] = '\0';
        m_incoming->readPosition = m_incoming->memory;
        m_processing->readPosition = m_processing->memory;
        return;
    }
    if (incoming.length == 0) {
        return;
    }
    const size_t unread = processing.Unread();
    std::memmove(processing.memory, processing.readPosition, unread);
    processing.length = unread;
    processing.readPosition = processing.memory;
    processing.memory[unread] = '\0';
    if (processing.capacity - unread < incoming.length) {
        Grow(processing, std::max(kGrowStep, incoming.length + 1));
    }
    std::memcpy(processing.memory + unread, incoming.memory, incoming.length);
    processing.length = unread + incoming.length;
    processing.memory[processing.length] = '\0';
    incoming.length = 0;
    incoming.readPosition = incoming.memory;
    incoming.memory[0] = '\0';
}

void CCustomWorkSocket::DrainInternalMessages() {
    m_messages.Flush();
    for (int i = 0; i < m_messages.Count(); ++i) {
        tagAppInternalMessage* message = m_messages[i];
        HandleInternalMessage(message->message, message->params);
        delete message;
    }
    m_messages.Trunc();
}

void CCustomWorkSocket::ReleaseAfterClose() {
    ReleasePackets();
    // Buffers that grew for large requests go back to their first size.
    for (ReceiveBuffer& buffer : m_buffers) {
        std::free(buffer.memory);
        buffer = ReceiveBuffer{};
        Grow(buffer, kGrowStep);
    }
    m_incoming = &m_buffers[0];
    m_processing = &m_buffers[1];
    m_unoffered = false;
}

void CCustomWorkSocket::RunCycle() {
    // Requests wait in the socket while too many replies are queued: the peer must read first.
    if (IsConnected() && !OverQueueLimit()) {
        ReceiveLoop();
        // Bytes received in a pass are parsed in the next one: these are what the parser is offered now.
        const bool offeredFull = m_processing->Unread() >= m_receiveLimit;
        if (IsConnected()) {
            ProcessData(*m_processing);
        }
        // Offered a full buffer, the parser took nothing and left no room to receive more: the peer is
        // sending something this connection will never understand.
        if (IsConnected() && offeredFull && !OverQueueLimit() && HeldBytes() >= m_receiveLimit) {
            Log(kLogWarning, "a connection holds %zu unparsed bytes, the limit is %zu: closing", HeldBytes(),
                m_receiveLimit);
            Close();
        }
    }
    DrainInternalMessages();
    OnPeriodic();
    if (IsConnected() && m_sendingEnabled) {
        if (SendQueued(*this).Bytes() > 0) {
            m_lastActivity = GetTickMs();
        }
    }
    // A closed connection may stay listed for a while (late answers must find nothing): its memory goes
    // now, not when it is deleted.
    if (IsConnected()) {
        m_releasedAfterClose = false;
    } else if (!m_releasedAfterClose) {
        ReleaseAfterClose();
        m_releasedAfterClose = true;
    }
}

}  // namespace kolib::inet::socket
