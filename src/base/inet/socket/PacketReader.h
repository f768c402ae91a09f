#pragma once

#include <cstddef>
#include <cstdint>

namespace kolib::inet::socket {

// Reads the body of one received frame. Reading past the end yields zeros, never bytes outside it.
class CPacketReader {
public:
    CPacketReader(const uint8_t* begin, const uint8_t* end) : m_begin(begin), m_end(end), m_position(begin) {}

    // The next four bytes, little-endian; with fewer left, what is left (missing high bytes zero).
    uint32_t ReadUInt32();
    // A 16-bit length n, n bytes and a zero byte. Copies at most `capacity` - 1 bytes and at most what is
    // left into `destination` and terminates it; skips the rest. Answers n; with fewer than 2 bytes left,
    // an empty destination and 0.
    int ReadString(char* destination, size_t capacity);

    size_t Remaining() const { return static_cast<size_t>(m_end - m_position); }
    const uint8_t* Position() const { return m_position; }

private:
    const uint8_t* m_begin;
    const uint8_t* m_end;
    const uint8_t* m_position;
};

}  // namespace kolib::inet::socket
