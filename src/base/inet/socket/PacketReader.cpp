/*
 * Reads little-endian integers and strings from a frame body, advancing one position that is
 * bounded by the body's end, so short input gives shortened values instead of an error.
 */
#include "base/inet/socket/PacketReader.h"

#include <algorithm>
#include <cstring>

namespace kolib::inet::socket {

uint32_t CPacketReader::ReadUInt32() {
    const size_t take = std::min<size_t>(4, Remaining());
    uint32_t value = 0;
    for (size_t i = 0; i < take; ++i) {
        value |= static_cast<uint32_t>(m_position[i]) << (8 * i);
    }
    m_position += take;
    return value;
}

int CPacketReader::ReadString(char* destination, size_t capacity) {
    if (capacity > 0) {
        destination[0] = '\0';
    }
    if (Remaining() < 2) {
        m_position = m_end;
        return 0;
    }
    const int length = m_position[0] | (m_position[1] << 8);
    m_position += 2;
    const size_t available = Remaining();
    // With n = 10, a capacity of 8 and 20 bytes left, 7 are copied, 11 skipped and 10 answered, so
    // the answer can exceed what `destination` holds.
    const size_t copied =
        capacity == 0 ? 0 : std::min({static_cast<size_t>(length), capacity - 1, available});
    if (capacity > 0) {
        std::memcpy(destination, m_position, copied);
        destination[copied] = '\0';
    }
    // Skip the whole text and its zero byte, never past the end.
    m_position += std::min(available, static_cast<size_t>(length) + 1);
    return length;
}

}  // namespace kolib::inet::socket
