#pragma once

#include <cstdint>

#include "base/container/QueueList.h"
#include "base/inet/socket/CustomSocket.h"
#include "base/inet/socket/SendPacketPool.h"
#include "base/sync/CSLock.h"

namespace kolib::inet::socket {

// A message for a socket from another thread, run in the socket's next pass.
struct tagAppInternalMessage {
    uint32_t message = 0;
    uint32_t reserved = 0;
    uint32_t params[8] = {};
};

// One receive buffer; the data is always followed by a zero byte.
struct ReceiveBuffer {
    char* memory = nullptr;
    char* readPosition = nullptr;
    size_t length = 0;
    size_t capacity = 0;

    size_t Unread() const { return length - static_cast<size_t>(readPosition - memory); }
};

// A socket that is never waited on: its owner calls RunCycle repeatedly, and each pass receives what is
// there, parses it, runs queued internal messages and the periodic hook, and sends what is queued.
// Received data is double-buffered: a pass receives into one buffer while ProcessData parses the other.
class CCustomWorkSocket : public CCustomSocket, public CSendPacketPool {
public:
    // What a connection may hold received and not yet parsed unless its owner sets another limit.
    static constexpr size_t kDefaultReceiveLimit = 1024 * 1024;
    // The reply bytes a connection may have queued before it stops reading requests.
    static constexpr size_t kDefaultQueueLimit = 4 * 1024 * 1024;

    CCustomWorkSocket();
    ~CCustomWorkSocket() override;

    void NotifyDisconnected() override;

    // The hooks below run on the thread that runs the connection's passes (a server's data thread).
    // Parses the processing buffer; the base discards it.
    virtual void ProcessData(ReceiveBuffer& buffer);
    // A message posted by PostInternalMessage, in the pass after it was posted.
    virtual void HandleInternalMessage(uint32_t message, const uint32_t (&params)[8]);
    // Once in every pass, after the received data and the messages.
    virtual void OnPeriodic() {}
    // One pass: receive, parse, messages, the periodic hook, send.
    virtual void RunCycle();

    // Queues a message for the next pass; any thread.
    void PostInternalMessage(uint32_t message, const uint32_t (&params)[8]);

    uint64_t LastActivity() const { return m_lastActivity; }
    void SetSendingEnabled(bool enabled) { m_sendingEnabled = enabled; }

    // A pass receives no more than `bytes` beyond what is still unparsed, and a connection whose unparsed
    // bytes exceed it after parsing is closed: a peer that never stops sending cannot grow the buffers
    // without bound, nor keep the pass (and every other connection of the thread) waiting.
    void SetReceiveLimit(size_t bytes) { m_receiveLimit = bytes; }
    size_t ReceiveLimit() const { return m_receiveLimit; }
    // While more than `bytes` of replies wait to be sent, the connection reads no requests: a peer that
    // does not read its replies finds its own sends blocked instead of filling this process's memory.
    void SetQueueLimit(size_t bytes) { m_queueLimit = bytes; }
    bool OverQueueLimit() const { return QueuedBytes() > m_queueLimit; }
    // False while the queue is over its limit: the owner then waits for the socket to drain, not for
    // requests.
    bool WantsToReceive() const { return !OverQueueLimit(); }
    // Received bytes held in both buffers and not yet parsed.
    size_t HeldBytes() const { return m_incoming->length + m_processing->Unread(); }
    // Received bytes the next pass will act on: the owner runs it at once instead of waiting for the
    // socket, which stays quiet while its peer awaits the answers. Here: bytes that arrived in the last
    // pass and were not offered to the parser yet.
    virtual bool HasReadyInput() const { return m_unoffered; }

protected:
    // What ProcessData implementations call when they are done: swaps or joins the two buffers so that
    // the unread rest and the newly received bytes are parsed together in the next pass.
    void MergeBuffers();
    void EmptyReceiveBuffers();
    ReceiveBuffer& ProcessingBuffer() { return *m_processing; }
    const ReceiveBuffer& ProcessingBuffer() const { return *m_processing; }
    void SetLastActivity(uint64_t tick) { m_lastActivity = tick; }

private:
    void ReceiveLoop();
    // Drops what a closed connection still queued and the memory of its packets and buffers.
    void ReleaseAfterClose();
    void DrainInternalMessages();
    static void Grow(ReceiveBuffer& buffer, size_t extra);

    uint64_t m_lastActivity = 0;
    ReceiveBuffer m_buffers[2];
    ReceiveBuffer* m_incoming = &m_buffers[0];
    ReceiveBuffer* m_processing = &m_buffers[1];
    sync::lock::CCSLock m_messageLock;
    container::CQueueList<tagAppInternalMessage*> m_messages;
    bool m_sendingEnabled = true;
    size_t m_receiveLimit = kDefaultReceiveLimit;
    size_t m_queueLimit = kDefaultQueueLimit;
    bool m_releasedAfterClose = false;
    bool m_unoffered = false;
};

}  // namespace kolib::inet::socket
