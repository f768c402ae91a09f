#pragma once

#include <atomic>
#include <cstdint>

namespace kolib {

// A 32-bit millisecond source that wraps after about 49.7 days.
using TickSource = uint32_t (*)();

// The system's 32-bit millisecond timer (CLOCK_MONOTONIC cut to 32 bits).
uint32_t SystemTick32();

// A 64-bit millisecond count since construction that survives the wrap of its 32-bit source. Several
// threads may read it; a wrap is counted by the one thread whose exchange of the last value succeeds.
// The last value and the wrap count change together in one atomic word, so no reader can combine a
// wrapped value with the count from before the wrap (which would put it 49 days back).
class CTickCounter {
public:
    explicit CTickCounter(TickSource source);

    uint64_t Now();
    uint64_t WrapCount() const { return m_state.load() >> 32; }

private:
    TickSource m_source;
    uint32_t m_start;
    std::atomic<uint64_t> m_state;  // wrap count in the high half, last value read in the low half
};

// Milliseconds since program start, from the process-wide counter over SystemTick32.
uint64_t GetTickMs();

}  // namespace kolib
