/*
 * Serves a movie held in memory as a stream, with an eight-byte header made up in front of it:
 * four fixed bytes, then the movie's length, lowest byte first. The position counts from the start
 * of the header, so movie byte 0 is stream byte 8.
 */
#include "embed/FlashMemoryStream.h"

#include <cstring>

namespace embed {

using platform::flash::StreamResult;

StreamResult FlashMemoryStream::Read(void* buffer, uint32_t count, uint32_t* readCount) {
    constexpr uint32_t kHeader = 8;
    // 64-bit arithmetic: the end of a movie near 4 GiB does not fit 32 bits.
    const uint64_t end = kHeader + static_cast<uint64_t>(m_length);
    uint64_t take = count;
    // With a 10-byte movie the end is 18, so asking for 8 bytes at position 16 gives 2, and the
    // next read gives kFalse.
    if (m_position + take > end) {
        take = end > m_position ? end - m_position : 0;
    }
    if (take == 0) {
        if (readCount != nullptr) {
            *readCount = 0;
        }
        return StreamResult::kFalse;
    }
    const uint8_t header[kHeader] = {'f',
                                     'U',
                                     'f',
                                     'U',
                                     static_cast<uint8_t>(m_length),
                                     static_cast<uint8_t>(m_length >> 8),
                                     static_cast<uint8_t>(m_length >> 16),
                                     static_cast<uint8_t>(m_length >> 24)};
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    while (copied < take && m_position + copied < kHeader) {
        out[copied] = header[m_position + copied];
        ++copied;
    }
    if (copied < take) {
        // A read may straddle the header: from position 4 it copies 4 header bytes, then starts at
        // movie offset 4 + 4 - 8 = 0.
        const uint64_t movieOffset = m_position + copied - kHeader;
        std::memcpy(out + copied, m_bytes + movieOffset, take - copied);
    }
    m_position += take;
    if (readCount != nullptr) {
        *readCount = static_cast<uint32_t>(take);
    }
    return StreamResult::kOk;
}

}  // namespace embed
