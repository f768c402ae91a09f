/*
 * Tracks waiting calls in a deque and, beside it, the set of callback names with a try under way.
 * Push appends, BeginTries marks an entry and its name together, and OnDelivered or OnNotReady
 * takes the marks off again. The caller must answer each try with one of the two: until then the
 * name stays blocked and its marked entry cannot expire.
 */
#include "platform/flash/PendingCalls.h"

#include <algorithm>

namespace platform::flash {

void CPendingCalls::Push(InvokeRequest request, uint32_t now) {
    m_calls.push_back({std::move(request), now, false});
}

std::vector<InvokeRequest> CPendingCalls::BeginTries() {
    std::vector<InvokeRequest> tries;
    std::set<std::string> seen;  // a later call to a callback waits behind the earlier one
    for (Entry& entry : m_calls) {
        const std::string& name = entry.request.name;
        // With calls a, b, a queued, the first a and b go now and the second a waits.
        if (!seen.insert(name).second || m_trying.count(name) != 0) {
            continue;
        }
        m_trying.insert(name);
        entry.underWay = true;
        // A copy goes out, because the entry must remain for another try after OnNotReady.
        tries.push_back(entry.request);
    }
    return tries;
}

void CPendingCalls::OnDelivered(const std::string& name) {
    const auto tried = std::find_if(m_calls.begin(), m_calls.end(), [&name](const Entry& entry) {
        return entry.underWay && entry.request.name == name;
    });
    if (tried != m_calls.end()) {
        m_calls.erase(tried);
    }
    m_trying.erase(name);
}

void CPendingCalls::OnNotReady(const std::string& name) {
    for (Entry& entry : m_calls) {
        if (entry.request.name == name) {
            entry.underWay = false;
        }
    }
    m_trying.erase(name);
}

std::vector<std::string> CPendingCalls::DropExpired(uint32_t now) {
    std::vector<std::string> dropped;
    std::erase_if(m_calls, [&](const Entry& entry) {
        // Unsigned subtraction survives the tick wrap: queued at 0xFFFFFFF0 and now 0x10 gives 32
        // ms.
        if (entry.underWay || static_cast<uint32_t>(now - entry.queuedAt) <= m_limitMs) {
            return false;
        }
        dropped.push_back(entry.request.name);
        return true;
    });
    return dropped;
}

}  // namespace platform::flash
