#pragma once

#include <cstddef>
#include <cstdint>

namespace kolib::inet::socket {

class CSendPacketPool;

// One outgoing packet: a growable buffer with a cursor. While the packet is built the cursor is the write
// position; while it is queued it is the send position. Packets belong to their pool for life.
class CDataPacket {
public:
    explicit CDataPacket(CSendPacketPool* pool = nullptr) : m_pool(pool) {}
    CDataPacket(const CDataPacket&) = delete;
    CDataPacket& operator=(const CDataPacket&) = delete;

    void WriteByte(uint8_t value);
    void WriteUInt32(uint32_t value);  // little-endian
    void WriteBytes(const void* data, size_t length);
    // A 16-bit length, the bytes and a zero byte. A length of -1 measures the zero-terminated text and
    // takes the low 16 bits of its length.
    void WriteString(const char* text, int length = -1);
    // Makes room for `count` bytes at the cursor without writing them (the cursor moves past them).
    void Reserve(size_t count);

    // Data end and cursor back at the start of the memory.
    void Empty();
    // Releases the memory (all four pointers become null).
    void ReleaseMemory();

    uint8_t* Memory() const { return m_memory; }
    uint8_t* Cursor() const { return m_cursor; }
    uint8_t* DataEnd() const { return m_dataEnd; }
    size_t Capacity() const { return static_cast<size_t>(m_memoryEnd - m_memory); }
    size_t Size() const { return static_cast<size_t>(m_dataEnd - m_memory); }
    void SetCursor(uint8_t* cursor) { m_cursor = cursor; }
    CSendPacketPool* Pool() const { return m_pool; }

private:
    friend class CSendPacketPool;  // makes packet records in blocks and gives them their pool

    // Grows the buffer so that `count` more bytes fit at the cursor.
    void EnsureRoom(size_t count);

    uint8_t* m_memory = nullptr;
    uint8_t* m_memoryEnd = nullptr;
    uint8_t* m_cursor = nullptr;
    uint8_t* m_dataEnd = nullptr;
    CSendPacketPool* m_pool;
};

}  // namespace kolib::inet::socket
