#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::flash {

// Ruffle's collector (gc-arena) decides when to collect from the bytes its own objects take, not from
// the buffers they own: a movie that reads every socket reply into a fresh ByteArray makes megabytes of
// garbage for every few kilobytes the collector sees, and the player's WebAssembly memory, which never
// shrinks, grows for minutes before a collection frees it. Its pacing record (a sleep factor, five work
// factors, a minimum sleep) lies in the build's read-only data; the Flash control serves the build
// with a record that wakes the collector after 1/64 instead of 1/2 of the live heap and lets a cycle
// finish with 1/16 of the allocation it needed, so the garbage of a few seconds is collected before
// more memory is taken.
class CollectorPacing {
public:
    // The part of the build that changes: the two high bytes of the sleep factor (the build may leave
    // the six low zero bytes out of its data), then the five work factors and the minimum sleep.
    static constexpr size_t kRecordSize = 2 + 5 * 8 + 4;

    struct Patch {
        size_t offset = 0;                       // of the record in the build
        std::array<uint8_t, kRecordSize> bytes;  // what the build holds there instead
    };

    // Finds the default pacing record in a Ruffle WebAssembly build. Answers nothing when the build
    // holds no such record or more than one (another collector version: the build is then served as
    // it is).
    static std::optional<Patch> Find(const uint8_t* build, size_t size);
};

}  // namespace platform::flash
