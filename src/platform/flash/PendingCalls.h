#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/flash/InvokeXml.h"

namespace platform::flash {

// Host-to-movie calls in the order the host made them. A movie registers its callbacks only once its
// first frames have run, and a host usually calls right after loading it, so calls wait here until the
// movie has the callback. One call is tried at a time, so they reach the movie in order; a call that
// has waited longer than the limit is dropped. Times are 32-bit millisecond ticks (wrap-safe).
class CPendingCalls {
public:
    explicit CPendingCalls(uint32_t limitMs) : m_limitMs(limitMs) {}

    void Push(InvokeRequest request, uint32_t now);

    // The call to try now, or null while a try is under way or nothing waits. The call stays first
    // until OnDelivered or OnNotReady.
    const InvokeRequest* BeginTry();
    // The call under way reached the movie: the next one may go.
    void OnDelivered();
    // The movie has no such callback yet: the call stays first and is tried again later.
    void OnNotReady();

    // Removes the calls that waited longer than the limit (not the one under way); answers their names.
    std::vector<std::string> DropExpired(uint32_t now);

    bool Empty() const { return m_calls.empty(); }
    bool IsTrying() const { return m_trying; }
    size_t Size() const { return m_calls.size(); }

private:
    struct Entry {
        InvokeRequest request;
        uint32_t queuedAt = 0;
    };
    std::deque<Entry> m_calls;
    uint32_t m_limitMs;
    bool m_trying = false;
};

}  // namespace platform::flash
