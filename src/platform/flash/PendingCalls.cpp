#include "platform/flash/PendingCalls.h"

namespace platform::flash {

void CPendingCalls::Push(InvokeRequest request, uint32_t now) {
    m_calls.push_back({std::move(request), now});
}

const InvokeRequest* CPendingCalls::BeginTry() {
    if (m_trying || m_calls.empty()) {
        return nullptr;
    }
    m_trying = true;
    return &m_calls.front().request;
}

void CPendingCalls::OnDelivered() {
    if (m_trying && !m_calls.empty()) {
        m_calls.pop_front();
    }
    m_trying = false;
}

void CPendingCalls::OnNotReady() {
    m_trying = false;
}

std::vector<std::string> CPendingCalls::DropExpired(uint32_t now) {
    std::vector<std::string> dropped;
    // Calls leave in order: a younger call never goes before an older one, so only the front expires.
    while (!m_calls.empty() && !m_trying &&
           static_cast<uint32_t>(now - m_calls.front().queuedAt) > m_limitMs) {
        dropped.push_back(m_calls.front().request.name);
        m_calls.pop_front();
    }
    return dropped;
}

}  // namespace platform::flash
