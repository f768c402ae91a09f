#include "platform/flash/MovieStream.h"

#include <algorithm>
#include <cstring>

namespace platform::flash {

namespace {

bool ReadExactly(IMovieStream& stream, uint8_t* buffer, uint32_t count) {
    uint32_t read = 0;
    return stream.Read(buffer, count, &read) == StreamResult::kOk && read == count;
}

}  // namespace

bool ReadMovieStream(IMovieStream& stream, std::vector<uint8_t>& movie) {
    movie.clear();
    uint8_t marker[4];
    uint8_t length[4];
    if (!ReadExactly(stream, marker, 4) || std::memcmp(marker, "fUfU", 4) != 0 ||
        !ReadExactly(stream, length, 4)) {
        return false;
    }
    const uint32_t size = static_cast<uint32_t>(length[0]) | static_cast<uint32_t>(length[1]) << 8 |
                          static_cast<uint32_t>(length[2]) << 16 | static_cast<uint32_t>(length[3]) << 24;
    // The buffer grows with the bytes that really arrive: a length word that promises more than the
    // stream holds costs no more memory than the stream itself.
    uint32_t done = 0;
    constexpr uint32_t kChunk = 64 * 1024;
    while (done < size) {
        uint32_t read = 0;
        const uint32_t want = std::min(kChunk, size - done);
        movie.resize(done + want);
        if (stream.Read(movie.data() + done, want, &read) != StreamResult::kOk || read == 0 || read > want) {
            movie.clear();
            movie.shrink_to_fit();
            return false;
        }
        done += read;
        movie.resize(done);
    }
    return true;
}

}  // namespace platform::flash
