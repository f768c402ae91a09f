/*
 * Builds a packet's bytes in a malloc buffer described by four pointers: start, capacity end,
 * cursor and data end. The write methods go through WriteBytes, which has EnsureRoom grow the
 * buffer, copies at the cursor and moves it on. Growth moves the memory, so a pointer taken from
 * Memory() or Cursor() before a write may dangle after it.
 */
#include "base/inet/socket/DataPacket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kolib::inet::socket {

void CDataPacket::EnsureRoom(size_t count) {
    const size_t cursorOffset = static_cast<size_t>(m_cursor - m_memory);
    if (m_memory != nullptr && static_cast<size_t>(m_memoryEnd - m_cursor) >= count) {
        return;
    }
    // Grow in 256-byte steps: (needed + 256) rounded down to a multiple of 256.
    const size_t needed = cursorOffset + count;
    // The result is above `needed` in each case: 7 gives 256, while 256 gives 512. When old memory
    // is replaced its data end lies below `needed` too, so the copy below fits.
    const size_t capacity = (needed + 256) & ~static_cast<size_t>(255);
    auto* grown = static_cast<uint8_t*>(std::malloc(capacity));
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    const size_t dataOffset = static_cast<size_t>(m_dataEnd - m_memory);
    if (m_memory != nullptr) {
        std::memcpy(grown, m_memory, dataOffset);
        std::free(m_memory);
    }
    m_memory = grown;
    m_memoryEnd = grown + capacity;
    m_cursor = grown + cursorOffset;
    m_dataEnd = grown + dataOffset;
}

void CDataPacket::Reserve(size_t count) {
    EnsureRoom(count);
    m_cursor += count;
    m_dataEnd = std::max(m_dataEnd, m_cursor);
}

void CDataPacket::WriteBytes(const void* data, size_t length) {
    EnsureRoom(length);
    if (length > 0) {
        std::memcpy(m_cursor, data, length);
    }
    m_cursor += length;
    // The maximum keeps the data end when the cursor was set back to overwrite earlier bytes.
    m_dataEnd = std::max(m_dataEnd, m_cursor);
}

void CDataPacket::WriteByte(uint8_t value) {
    WriteBytes(&value, 1);
}

void CDataPacket::WriteUInt32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    WriteBytes(bytes, sizeof bytes);
}

void CDataPacket::WriteString(const char* text, int length) {
    const size_t measured =
        length < 0 ? (text != nullptr ? std::strlen(text) : 0) : static_cast<size_t>(length);
    // Keeps the low 16 bits: 65541 bytes would be announced, and written, as 5.
    const uint16_t wireLength = static_cast<uint16_t>(measured);
    const uint8_t head[2] = {static_cast<uint8_t>(wireLength), static_cast<uint8_t>(wireLength >> 8)};
    EnsureRoom(2 + wireLength + 1);
    WriteBytes(head, 2);
    WriteBytes(text, wireLength);
    WriteByte(0);
}

void CDataPacket::Empty() {
    m_cursor = m_memory;
    m_dataEnd = m_memory;
}

void CDataPacket::ReleaseMemory() {
    std::free(m_memory);
    m_memory = m_memoryEnd = m_cursor = m_dataEnd = nullptr;
}

}  // namespace kolib::inet::socket
