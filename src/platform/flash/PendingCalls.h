#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/flash/InvokeXml.h"

namespace platform::flash {

// Host-to-movie calls that wait for the movie's callbacks. A movie registers its callbacks only once its
// first frames have run, a host usually calls right after loading it, and some movies never register a
// callback the host calls; so each call waits only for its own callback. Calls to one callback reach the
// movie one after the other in the order made (one try of a callback is under way at a time); calls to
// callbacks that exist go at once, in the order made, whatever waits for another callback. A call that
// has waited longer than the limit is dropped. Times are 32-bit millisecond ticks (wrap-safe).
class CPendingCalls {
public:
    explicit CPendingCalls(uint32_t limitMs) : m_limitMs(limitMs) {}

    void Push(InvokeRequest request, uint32_t now);

    // The calls to try now, in the order made: for each callback without a try under way, its oldest
    // waiting call. Each stays waiting until OnDelivered or OnNotReady for its callback.
    std::vector<InvokeRequest> BeginTries();
    // The try under way for `name` reached the movie: the next call to it may go.
    void OnDelivered(const std::string& name);
    // The movie has no callback `name` yet: its calls stay and are tried again later.
    void OnNotReady(const std::string& name);

    // Removes the calls that waited longer than the limit (not one under way); answers their names.
    std::vector<std::string> DropExpired(uint32_t now);

    bool Empty() const { return m_calls.empty(); }
    bool IsTrying(const std::string& name) const { return m_trying.count(name) != 0; }
    size_t Size() const { return m_calls.size(); }

private:
    struct Entry {
        InvokeRequest request;
        uint32_t queuedAt = 0;
        bool underWay = false;
    };
    std::deque<Entry> m_calls;  // in the order made
    std::set<std::string> m_trying;
    uint32_t m_limitMs;
};

}  // namespace platform::flash
