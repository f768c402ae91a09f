/*
 * Decides whether a movie may open a socket by matching a port and the movie's hosts against the
 * grants of one or two policies. The caller fetches the policy of the port NextPolicyPort names,
 * hands it to OnPolicy, and repeats until that port is 0. OnPolicy asks SocketPolicyGrants, which
 * tests a grant's port list and then its domain. The answer either moves m_next on to the second
 * port or sets it to 0, with the outcome left in m_granted and m_reason.
 */
#include "platform/flash/SocketPolicyCheck.h"

#include <charconv>

#include "platform/flash/WebOrigin.h"

namespace platform::flash {

namespace {

// A decimal port 0..65535 filling the whole text, or -1.
int ReadPort(const std::string& text) {
    int port = -1;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, port);
    // from_chars skips no blanks and stops at the first character that is no digit, so "80x" fails
    // for ending early; an empty text or an overflowing number comes back as an error.
    return error == std::errc() && at == end && !text.empty() && port >= 0 && port <= 65535 ? port : -1;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    // A blank text has to be caught here, since substr throws when its start is npos.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

bool PortListCovers(const std::string& toPorts, int port) {
    size_t start = 0;
    while (start <= toPorts.size()) {
        size_t comma = toPorts.find(',', start);
        if (comma == std::string::npos) {
            comma = toPorts.size();
        }
        const std::string item = Trim(toPorts.substr(start, comma - start));
        if (item == "*") {
            return true;
        }
        const size_t dash = item.find('-');
        // Without a dash, substr takes the whole item and high equals low. "5000-5010" gives 5000
        // and 5010; "5000-" gives a high of -1, which fails the test below.
        const int low = ReadPort(Trim(item.substr(0, dash)));
        const int high = dash == std::string::npos ? low : ReadPort(Trim(item.substr(dash + 1)));
        if (low >= 0 && high >= low && port >= low && port <= high) {
            return true;
        }
        start = comma + 1;
    }
    return false;
}

bool SocketPolicyGrants(const CrossDomainPolicy& policy, int policyPort, int port,
                        const std::vector<std::string>& movieHosts) {
    if (!policy.valid || policy.denyAll || (policyPort >= 1024 && port < 1024)) {
        return false;
    }
    for (const CrossDomainPolicy::Grant& grant : policy.grants) {
        if (!PortListCovers(grant.toPorts, port)) {
            continue;
        }
        for (const std::string& host : movieHosts) {
            if (DomainPatternMatches(grant.domain, NormaliseHost(host))) {
                return true;
            }
        }
    }
    return false;
}

CSocketPolicyCheck::CSocketPolicyCheck(int port, std::vector<std::string> movieHosts)
    : m_port(port), m_movieHosts(std::move(movieHosts)) {}

void CSocketPolicyCheck::OnPolicy(const CrossDomainPolicy* policy) {
    // An answer that arrives after the decision changes nothing.
    if (m_next == 0) {
        return;
    }
    const int asked = m_next;
    const bool valid = policy != nullptr && policy->valid;
    if (valid && SocketPolicyGrants(*policy, asked, m_port, m_movieHosts)) {
        m_next = 0;
        m_granted = true;
        return;
    }
    const std::string said = !valid
                                 ? "port " + std::to_string(asked) + " gave no socket policy"
                                 : "the policy on port " + std::to_string(asked) + " does not grant port " +
                                       std::to_string(m_port) + " to the game's domain";
    if (asked == kMasterPolicyPort) {
        if (valid && policy->denyAll) {
            Refuse("its master policy (port 843) permits no socket policy");
        } else if (valid && policy->masterOnly) {
            Refuse(said + ", and it permits no other policy");
        } else if (m_port == kMasterPolicyPort) {
            // The master policy is also the port's own policy here, so there is no second one to
            // ask for.
            Refuse(said);
        } else {
            // For port 5000, m_next goes from 843 to 5000, and the next answer settles the matter.
            m_masterSaid = said;
            m_next = m_port;
        }
        return;
    }
    // Only the second answer gets here, so m_masterSaid is already filled.
    Refuse(m_masterSaid + " and " + said);
}

void CSocketPolicyCheck::Refuse(const std::string& why) {
    m_next = 0;
    m_granted = false;
    m_reason = why;
}

}  // namespace platform::flash
