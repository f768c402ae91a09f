#pragma once

#include <cstdint>

#include "platform/flash/MovieStream.h"

namespace embed {

// A movie image in memory presented as the stream the Flash control loads: "fUfU", the movie length as
// 32-bit little-endian, then the movie. The bytes are the caller's (not owned, not copied) and must
// outlive the stream. Only Read does anything; the stream is not reference counted, its creator decides
// its lifetime, and every other operation answers kNotImplemented.
class FlashMemoryStream : public platform::flash::IMovieStream {
public:
    FlashMemoryStream(const uint8_t* bytes, uint32_t length) : m_bytes(bytes), m_length(length) {}

    // Copies up to `count` bytes from the position on and advances it; kFalse with nothing copied at
    // the end. `readCount` may be null.
    platform::flash::StreamResult Read(void* buffer, uint32_t count, uint32_t* readCount) override;

    platform::flash::StreamResult Write(const void*, uint32_t, uint32_t*) {
        return platform::flash::StreamResult::kNotImplemented;
    }
    platform::flash::StreamResult Seek(int64_t, int, uint64_t*) {
        return platform::flash::StreamResult::kNotImplemented;
    }

    uint64_t Position() const { return m_position; }

private:
    const uint8_t* m_bytes;
    uint32_t m_length;
    uint64_t m_position = 0;  // 64 bits: header and movie together may pass 4 GiB
};

}  // namespace embed
