#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::flash {

// Ruffle keeps what arrived on a socket in a byte queue (a ring buffer) and hands every read the bytes it
// takes out of it as a new vector, filled by a loop that moves one byte at a time and stores the vector's
// length after each: about 3 ns a byte in WebKit, so a movie reading 2 MB files spent two thirds of its
// time in `Socket.readBytes` alone. The Flash control serves the build with that loop replaced by two
// block copies (the part up to the ring's end, then the part from its start) that leave the same bytes,
// length and counters behind.
//
// The loop is matched byte for byte as the compiler laid it out in the build the program embeds (its
// locals, the functions it calls); a build that does not hold it exactly once, or that is not made with
// bulk memory (the copy instruction), is served as it is.
class SocketQueueCopy {
public:
    struct Patch {
        size_t offset = 0;           // of the loop in the build
        std::vector<uint8_t> bytes;  // what the build holds there instead: as long as the loop
    };

    static std::optional<Patch> Find(const uint8_t* build, size_t size);
};

}  // namespace platform::flash
