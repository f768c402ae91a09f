/*
 * Carries packets from the threads that build them to the one that sends, and back for reuse.
 * AllocPacket takes a record from the free list, QueuePacket appends it once filled, and
 * SendQueued flushes the appended packets into the queue, sends them in batches and returns them
 * to the free list when the whole queue is out. m_sendIndex and the packet cursors remember where
 * a pass stopped, so they belong to the sending thread. Each list has its own lock, while the
 * atomic m_queuedBytes is read without either.
 */
#include "base/inet/socket/SendPacketPool.h"

#include <sys/uio.h>

#include <algorithm>

#include "base/inet/socket/CustomSocket.h"
#include "base/sync/BaseLock.h"

namespace kolib::inet::socket {

using sync::lock::CLockGuard;

// The lists take pointers to the locks, which are declared before them and so are constructed
// first and destroyed last.
CSendPacketPool::CSendPacketPool() : m_queue(&m_queueLock), m_free(&m_freeLock) {}

CSendPacketPool::~CSendPacketPool() {
    FreeAll();
}

int CSendPacketPool::RecordCount() const {
    int total = 0;
    for (const int size : m_blockSizes) {
        total += size;
    }
    return total;
}

void CSendPacketPool::AllocPackets(container::CBaseList<CDataPacket*>& list, int count,
                                   CDataPacket** single) {
    CLockGuard guard(m_freeLock);
    const int wanted = count + (single != nullptr ? 1 : 0);
    if (m_free.Count() < wanted) {
        // A block of at least 64 records: max(32, count) + (single ? 1 : 0) + 32, down to a multiple of 32.
        const int blockSize = ((std::max(32, count) + (single != nullptr ? 1 : 0) + 32) / 32) * 32;
        // One new block covers the whole request even when the free list is empty: a count of 100
        // without `single` gives 132 / 32 = 4, thus 128 records, and `single` alone gives 65 / 32
        // = 2, thus 64.
        auto* block = new CDataPacket[static_cast<size_t>(blockSize)];
        for (int i = 0; i < blockSize; ++i) {
            block[i].m_pool = this;
        }
        m_blocks.push_back(block);
        m_blockSizes.push_back(blockSize);
        for (int i = 0; i < blockSize; ++i) {
            m_free.Add(&block[i]);
        }
    }
    for (int i = 0; i < count; ++i) {
        CDataPacket* packet = m_free[m_free.Count() - 1];
        m_free.RemoveAt(m_free.Count() - 1);
        list.Add(packet);
    }
    if (single != nullptr) {
        *single = m_free[m_free.Count() - 1];
        m_free.RemoveAt(m_free.Count() - 1);
    }
}

CDataPacket* CSendPacketPool::AllocPacket() {
    container::CBaseList<CDataPacket*> none;
    CDataPacket* packet = nullptr;
    AllocPackets(none, 0, &packet);
    packet->Empty();
    return packet;
}

void CSendPacketPool::QueuePacket(CDataPacket* packet) {
    if (packet->Size() == 0) {
        CLockGuard guard(m_freeLock);
        m_free.Add(packet);
        return;
    }
    packet->SetCursor(packet->Memory());
    // Counted before Append: once the packet is in the queue the sending thread may send and empty
    // it, and its subtraction could come before this addition and wrap the count.
    m_queuedBytes.fetch_add(packet->Size(), std::memory_order_relaxed);
    m_queue.Append(packet);
}

bool CSendPacketPool::HasQueuedPackets() {
    CLockGuard guard(m_queueLock);
    return m_queue.Count() > m_sendIndex || m_queue.AppendCount() > 0;
}

SocketResult CSendPacketPool::SendQueued(CCustomSocket& socket) {
    m_queue.Flush();
    size_t total = 0;
    while (m_sendIndex < m_queue.Count()) {
        // Many small replies leave in one call: a send per reply would cost a system call and a segment
        // each.
        iovec parts[kPacketsPerSend];
        int count = 0;
        size_t offered = 0;
        // The byte limit is tested before a packet joins, so one of 100 KB still goes whole, and
        // one of 10 KB may follow one of 60 KB.
        for (int i = m_sendIndex; i < m_queue.Count() && count < kPacketsPerSend && offered < kBytesPerSend;
             ++i) {
            CDataPacket* packet = m_queue[i];
            const size_t length = static_cast<size_t>(packet->DataEnd() - packet->Cursor());
            if (length > 0) {
                parts[count++] = {packet->Cursor(), length};
                offered += length;
            }
        }
        size_t sent = 0;
        if (count > 0) {
            const SocketResult result = socket.SendVector(parts, count);
            if (!result) {
                return result.Carrying(total);  // would block, error or closed: resume here next pass
            }
            sent = result.Bytes();
        }
        total += sent;
        m_queuedBytes.fetch_sub(sent, std::memory_order_relaxed);
        // Moves past what went out: whole packets are emptied, a partly sent one keeps its place.
        size_t left = sent;
        // With packets of 100, 200 and 300 bytes and 250 sent, the first is emptied, the second's
        // cursor moves by 150 and the index stays on it; the next pass offers 50 and 300.
        while (m_sendIndex < m_queue.Count()) {
            CDataPacket* packet = m_queue[m_sendIndex];
            const size_t length = static_cast<size_t>(packet->DataEnd() - packet->Cursor());
            if (length > left) {
                packet->SetCursor(packet->Cursor() + left);
                break;
            }
            left -= length;
            packet->Empty();
            ++m_sendIndex;
        }
        if (sent < offered) {
            return SocketResult::WouldBlock(total);  // the socket buffer is full
        }
    }
    if (m_queue.Count() > 0) {
        m_sendIndex = 0;
        CLockGuard guard(m_freeLock);
        for (int i = 0; i < m_queue.Count(); ++i) {
            m_free.Add(m_queue[i]);
        }
        m_queue.Trunc();
    }
    return SocketResult::Done(total);
}

void CSendPacketPool::TrimFreePackets() {
    CLockGuard guard(m_freeLock);
    size_t idle = 0;
    for (int i = 0; i < m_free.Count(); ++i) {
        // Capacity is summed because Empty keeps the memory, so a free packet of size 0 can still
        // hold a large buffer.
        idle += m_free[i]->Capacity();
    }
    if (idle <= kTrimThreshold) {
        return;
    }
    for (int i = 0; i < m_free.Count(); ++i) {
        m_free[i]->ReleaseMemory();
    }
    m_free.Trunc();
}

void CSendPacketPool::ReleasePackets() {
    // Without the flush, packets appended since the last pass would be missed.
    m_queue.Flush();
    CLockGuard guard(m_freeLock);
    for (int i = 0; i < m_queue.Count(); ++i) {
        m_free.Add(m_queue[i]);
    }
    m_queue.Trunc();
    m_sendIndex = 0;
    m_queuedBytes.store(0, std::memory_order_relaxed);
    for (int i = 0; i < m_free.Count(); ++i) {
        m_free[i]->ReleaseMemory();
    }
}

void CSendPacketPool::FreeAll() {
    m_queue.Flush();
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        for (int i = 0; i < m_blockSizes[b]; ++i) {
            // CDataPacket has no destructor that frees its buffer, so this must come before
            // delete[]. Walking the blocks also reaches packets still held by callers, whose
            // pointers are invalid afterwards.
            m_blocks[b][i].ReleaseMemory();
        }
        delete[] m_blocks[b];
    }
    m_blocks.clear();
    m_blockSizes.clear();
    m_queue.Trunc();
    m_free.Trunc();
    m_sendIndex = 0;
    m_queuedBytes.store(0, std::memory_order_relaxed);
}

}  // namespace kolib::inet::socket
