#pragma once

#include <cstdint>

namespace platform::sys {

// What a window does when the web process behind one of its web views ends unexpectedly (killed, out of
// memory, crashed) or its player gives up.
enum class CrashResponse {
    kRestart,  // start the page or game again at once
    kAsk,      // ask the user first: starting again at once could crash again and again
};

// Decides between starting again at once and asking. A crash is started again at once unless an earlier
// one came less than a minute before it: a page or game that dies as soon as it starts would otherwise
// loop for good, each start costing seconds of the processor. One policy per web view.
class CCrashPolicy {
public:
    static constexpr uint32_t kRepeatWindowMs = 60000;

    // Notes a crash at `nowMs` (a 32-bit millisecond tick: the difference is taken unsigned, so a wrap
    // between two crashes does no harm) and answers what to do about it.
    CrashResponse OnCrash(uint32_t nowMs);

private:
    bool m_crashed = false;
    uint32_t m_lastCrashMs = 0;
};

}  // namespace platform::sys
