#include "base/inet/socket/CustomWorkSocket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "base/Tick.h"

namespace kolib::inet::socket {

namespace {

constexpr int kGrowStep = 8192;
constexpr int kReceiveChunk = 4096;

}  // namespace

CCustomWorkSocket::CCustomWorkSocket() : m_messages(&m_messageLock) {
    for (ReceiveBuffer& buffer : m_buffers) {
        Grow(buffer, kGrowStep);
    }
}

CCustomWorkSocket::~CCustomWorkSocket() {
    m_messages.Drain([](tagAppInternalMessage* message) { delete message; });
    for (ReceiveBuffer& buffer : m_buffers) {
        std::free(buffer.memory);
    }
}

void CCustomWorkSocket::Grow(ReceiveBuffer& buffer, int extra) {
    const int readOffset = static_cast<int>(buffer.readPosition - buffer.memory);
    const int capacity = buffer.capacity + extra;
    // One byte more than the capacity for the zero byte that always follows the data.
    char* grown = static_cast<char*>(std::realloc(buffer.memory, static_cast<size_t>(capacity) + 1));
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
    for (;;) {
        if (m_incoming->capacity - m_incoming->length < kGrowStep) {
            Grow(*m_incoming, kGrowStep);
        }
        const int got = Recv(m_incoming->memory + m_incoming->length, kReceiveChunk, 0);
        if (got <= 0) {
            return;
        }
        m_incoming->length += got;
        m_incoming->memory[m_incoming->length] = '\0';
        m_lastActivity = start;
    }
}

void CCustomWorkSocket::MergeBuffers() {
    ReceiveBuffer& processing = *m_processing;
    ReceiveBuffer& incoming = *m_incoming;
    if (processing.readPosition - processing.memory >= processing.length) {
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
    const int unread = processing.Unread();
    std::memmove(processing.memory, processing.readPosition, static_cast<size_t>(unread));
    processing.length = unread;
    processing.readPosition = processing.memory;
    processing.memory[unread] = '\0';
    if (processing.capacity - unread < incoming.length) {
        Grow(processing, std::max(kGrowStep, incoming.length + 1));
    }
    std::memcpy(processing.memory + unread, incoming.memory, static_cast<size_t>(incoming.length));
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

void CCustomWorkSocket::RunCycle() {
    if (IsConnected()) {
        ReceiveLoop();
        if (IsConnected()) {
            ProcessData(*m_processing);
        }
    }
    DrainInternalMessages();
    OnPeriodic();
    if (IsConnected() && m_sendingEnabled) {
        if (SendQueued(*this) > 0) {
            m_lastActivity = GetTickMs();
        }
    }
}

}  // namespace kolib::inet::socket
