#pragma once

#include <cstdint>
#include <vector>

namespace platform::flash {

// What a stream read answers, as the Flash control's stream interface has it: kOk when bytes were
// copied, kFalse at the end (nothing copied), kNotImplemented for an operation the stream lacks.
enum class StreamResult { kOk, kFalse, kNotImplemented };

// A movie handed to the Flash control as a stream: the marker "fUfU", the movie length as 32-bit
// little-endian, then the movie bytes.
class IMovieStream {
public:
    virtual ~IMovieStream() = default;
    virtual StreamResult Read(void* buffer, uint32_t count, uint32_t* readCount) = 0;
};

// Reads a movie stream the way the control does: two 4-byte reads (marker, length), then the movie in
// larger reads. Answers false, leaving `movie` empty, for a wrong marker or a stream that ends before
// the length it announced.
bool ReadMovieStream(IMovieStream& stream, std::vector<uint8_t>& movie);

}  // namespace platform::flash
