#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/container/LockList.h"
#include "base/container/QueueList.h"
#include "base/inet/socket/DataPacket.h"
#include "base/inet/socket/SocketResult.h"
#include "base/sync/CSLock.h"

namespace kolib::inet::socket {

class CCustomSocket;

// The outgoing packets of one connection: a send queue that any thread may append to, and a free list of
// packets to reuse. Packet records come in blocks and live as long as the pool.
class CSendPacketPool {
public:
    // Idle packet memory above this is released by TrimFreePackets.
    static constexpr size_t kTrimThreshold = 4194304;
    // Queued packets handed to the kernel in one call at most, and the bytes after which no further
    // packet joins the call: gathering is for many small replies, large ones go one at a time.
    static constexpr int kPacketsPerSend = 64;
    static constexpr size_t kBytesPerSend = 64 * 1024;

    CSendPacketPool();
    ~CSendPacketPool();
    CSendPacketPool(const CSendPacketPool&) = delete;
    CSendPacketPool& operator=(const CSendPacketPool&) = delete;

    // A free packet, emptied.
    CDataPacket* AllocPacket();
    // Appends `count` free packets to `list` and, when `single` is given, one more through it.
    void AllocPackets(container::CBaseList<CDataPacket*>& list, int count, CDataPacket** single);
    // An empty packet goes back to the free list; otherwise it is queued from the start of its data.
    void QueuePacket(CDataPacket* packet);
    // Sends from the queue where the last pass stopped. Done when the queue went out whole; otherwise
    // the outcome that stopped it (WouldBlock also when the socket took only part of a send). Either way
    // carrying the bytes sent.
    SocketResult SendQueued(CCustomSocket& socket);
    // Releases the memory of all free packets when together they hold more than kTrimThreshold bytes.
    void TrimFreePackets();
    // Releases the memory of every packet and empties both lists.
    void FreeAll();
    // Drops every queued packet unsent and releases the memory of all packets; the records stay for
    // reuse. Only on the thread that sends, never while SendQueued runs.
    void ReleasePackets();

    // Packets queued and not yet fully sent (under the queue lock).
    bool HasQueuedPackets();
    int FreeCount() const { return m_free.Count(); }
    // The bytes queued and not yet sent; any thread.
    size_t QueuedBytes() const { return m_queuedBytes.load(std::memory_order_relaxed); }
    int RecordCount() const;

private:
    sync::lock::CCSLock m_queueLock;
    sync::lock::CCSLock m_freeLock;
    int m_sendIndex = 0;
    std::atomic<size_t> m_queuedBytes{0};
    container::CQueueList<CDataPacket*> m_queue;
    container::CLockList<CDataPacket*> m_free;
    std::vector<CDataPacket*> m_blocks;  // first record of every block, for FreeAll
    std::vector<int> m_blockSizes;
};

}  // namespace kolib::inet::socket
