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
    int length = 0;
    int capacity = 0;

    int Unread() const { return length - static_cast<int>(readPosition - memory); }
};

// A socket that is never waited on: its owner calls RunCycle repeatedly, and each pass receives what is
// there, parses it, runs queued internal messages and the periodic hook, and sends what is queued.
// Received data is double-buffered: a pass receives into one buffer while ProcessData parses the other.
class CCustomWorkSocket : public CCustomSocket, public CSendPacketPool {
public:
    CCustomWorkSocket();
    ~CCustomWorkSocket() override;

    void NotifyDisconnected() override;

    // Parses the processing buffer; the base discards it.
    virtual void ProcessData(ReceiveBuffer& buffer);
    virtual void HandleInternalMessage(uint32_t message, const uint32_t (&params)[8]);
    virtual void OnPeriodic() {}
    virtual void RunCycle();

    // Queues a message for the next pass; any thread.
    void PostInternalMessage(uint32_t message, const uint32_t (&params)[8]);

    uint64_t LastActivity() const { return m_lastActivity; }
    void SetSendingEnabled(bool enabled) { m_sendingEnabled = enabled; }

protected:
    // What ProcessData implementations call when they are done: swaps or joins the two buffers so that
    // the unread rest and the newly received bytes are parsed together in the next pass.
    void MergeBuffers();
    void EmptyReceiveBuffers();
    ReceiveBuffer& ProcessingBuffer() { return *m_processing; }
    void SetLastActivity(uint64_t tick) { m_lastActivity = tick; }

private:
    void ReceiveLoop();
    void DrainInternalMessages();
    static void Grow(ReceiveBuffer& buffer, int extra);

    uint64_t m_lastActivity = 0;
    ReceiveBuffer m_buffers[2];
    ReceiveBuffer* m_incoming = &m_buffers[0];
    ReceiveBuffer* m_processing = &m_buffers[1];
    sync::lock::CCSLock m_messageLock;
    container::CQueueList<tagAppInternalMessage*> m_messages;
    bool m_sendingEnabled = true;
};

}  // namespace kolib::inet::socket
