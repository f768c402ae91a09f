#include "base/Tick.h"

#include <time.h>

#include "base/Log.h"

namespace kolib {

uint32_t SystemTick32() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

CTickCounter::CTickCounter(TickSource source) : m_source(source), m_start(source()), m_state(m_start) {}

uint64_t CTickCounter::Now() {
    uint64_t state = m_state.load();
    for (;;) {
        // The source is read after the state, so a successful exchange always stores the newest value.
        const uint32_t t = m_source();
        const uint32_t previous = static_cast<uint32_t>(state);
        const bool wrapped = t < previous;
        const uint64_t next = (((state >> 32) + (wrapped ? 1 : 0)) << 32) | t;
        if (m_state.compare_exchange_weak(state, next)) {
            if (wrapped) {
                Log(kLogWarning, "tick: the 32-bit millisecond timer wrapped (%u -> %u)", previous, t);
            }
            return (next & 0xFFFFFFFF00000000ull) + t - m_start;
        }
    }
}

namespace {

CTickCounter& ProcessCounter() {
    static CTickCounter counter(&SystemTick32);
    return counter;
}

// Starts the count during static initialisation, so "since program start" holds.
[[maybe_unused]] const uint64_t kCountingFromStart = ProcessCounter().Now();

}  // namespace

uint64_t GetTickMs() {
    return ProcessCounter().Now();
}

}  // namespace kolib
