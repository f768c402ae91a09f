// Reads arbitrary bytes as the movie stream handed to the Flash control: once through the control's
// own memory stream and once through a stream that answers in pieces of a size the input chooses, and
// checks that a movie read whole is exactly the bytes its length word announced.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "embed/FlashMemoryStream.h"
#include "platform/flash/MovieStream.h"

namespace {

using platform::flash::StreamResult;

// Hands out at most `piece` bytes a read; after `failAfter` reads it answers an error.
class CPiecewiseStream : public platform::flash::IMovieStream {
public:
    CPiecewiseStream(const uint8_t* bytes, size_t size, uint32_t piece, uint32_t failAfter)
        : m_bytes(bytes), m_size(size), m_piece(piece), m_failAfter(failAfter) {}

    StreamResult Read(void* buffer, uint32_t count, uint32_t* readCount) override {
        if (m_reads++ >= m_failAfter) {
            return StreamResult::kNotImplemented;
        }
        const size_t n = std::min<size_t>({count, m_piece, m_size - m_position});
        std::memcpy(buffer, m_bytes + m_position, n);
        m_position += n;
        *readCount = static_cast<uint32_t>(n);
        return n == 0 ? StreamResult::kFalse : StreamResult::kOk;
    }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    uint32_t m_piece;
    uint32_t m_failAfter;
    uint32_t m_reads = 0;
    size_t m_position = 0;
};

// A movie read as a success must be the announced number of bytes after the marker and length.
void CheckMovie(bool ok, const std::vector<uint8_t>& movie, const uint8_t* stream, size_t size) {
    if (!ok) {
        if (!movie.empty()) {
            __builtin_trap();
        }
        return;
    }
    if (size < 8 || std::memcmp(stream, "fUfU", 4) != 0) {
        __builtin_trap();
    }
    const uint32_t length = static_cast<uint32_t>(stream[4]) | static_cast<uint32_t>(stream[5]) << 8 |
                            static_cast<uint32_t>(stream[6]) << 16 | static_cast<uint32_t>(stream[7]) << 24;
    if (movie.size() != length || size - 8 < length || !std::equal(movie.begin(), movie.end(), stream + 8)) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose the piece size (0: unlimited) and after how many reads the stream fails
    // (0: never); the rest is the stream.
    const uint32_t piece = data[0] == 0 ? UINT32_MAX : data[0];
    const uint32_t failAfter = data[1] == 0 ? UINT32_MAX : data[1];
    const uint8_t* bytes = data + 2;
    const size_t length = size - 2;

    std::vector<uint8_t> movie;
    CPiecewiseStream pieces(bytes, length, piece, failAfter);
    CheckMovie(platform::flash::ReadMovieStream(pieces, movie), movie, bytes, length);

    // The control's own stream over the same bytes as a movie: always read back whole.
    embed::FlashMemoryStream memory(bytes, static_cast<uint32_t>(length));
    if (!platform::flash::ReadMovieStream(memory, movie) || movie.size() != length ||
        !std::equal(movie.begin(), movie.end(), bytes)) {
        __builtin_trap();
    }
    return 0;
}
