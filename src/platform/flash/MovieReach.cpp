/*
 * Keeps the operator's origins, the permitted address ranges and one decision per server, and
 * answers questions from them without any network access. The operator list serves both the direct
 * host check and the judging of a policy's grants. A decision is stored under the server's key and
 * replaced by the next one for that key.
 */
#include "platform/flash/MovieReach.h"

#include <algorithm>

namespace platform::flash {

namespace {

bool IsStandardPort(int port) {
    return port == 80 || port == 443;
}

}  // namespace

bool CMovieReach::AddOperatorAddress(const std::string& address) {
    const std::optional<WebOrigin> origin = ParseWebOrigin(address);
    if (!origin || std::find(m_operators.begin(), m_operators.end(), *origin) != m_operators.end()) {
        return false;
    }
    m_operators.push_back(*origin);
    return true;
}

bool CMovieReach::IsOperator(const WebOrigin& target) const {
    // The scheme is not compared. An operator on port 443 covers the same host on port 80, but one
    // on port 8080 covers port 8080 alone.
    return std::any_of(m_operators.begin(), m_operators.end(), [&](const WebOrigin& op) {
        return op.host == target.host &&
               (op.port == target.port || (IsStandardPort(op.port) && IsStandardPort(target.port)));
    });
}

void CMovieReach::AllowRange(AddressRange range) {
    m_allowedRanges.insert(range);
}

bool CMovieReach::IsRangeAllowed(AddressRange range) const {
    return m_allowedRanges.count(range) != 0;
}

std::string CMovieReach::KeyOf(const WebOrigin& server) {
    return server.scheme + "://" + server.HostAndPort();
}

CMovieReach::Verdict CMovieReach::PolicyVerdict(const WebOrigin& server) const {
    // Looking up with find leaves the map unchanged for a server nobody has asked about.
    const auto found = m_decisions.find(KeyOf(server));
    return found == m_decisions.end() ? Verdict::kUnknown : found->second.verdict;
}

void CMovieReach::SetAsking(const WebOrigin& server) {
    // This overwrites any earlier decision, so check PolicyVerdict first if a verdict is to be
    // kept.
    m_decisions[KeyOf(server)] = {Verdict::kAsking, ""};
}

CMovieReach::Verdict CMovieReach::SetPolicy(const WebOrigin& server, const CrossDomainPolicy& policy,
                                            std::string& reason) {
    Decision decision{Verdict::kGranted, ""};
    // PolicyGrantsAny would refuse the first two cases as well; testing them separately gives each
    // its own reason.
    if (!policy.valid) {
        decision = {Verdict::kRefused, "its crossdomain.xml is not a policy"};
    } else if (policy.denyAll) {
        decision = {Verdict::kRefused, "its crossdomain.xml permits no cross-domain access"};
    } else if (!PolicyGrantsAny(policy, server.scheme == "https", m_operators)) {
        // The verdict rests on the operators known now; adding one later does not revisit it.
        decision = {Verdict::kRefused, "its crossdomain.xml grants none of the operator's domains"};
    }
    // A grant sets the caller's reason to empty, clearing any older text.
    reason = decision.reason;
    m_decisions[KeyOf(server)] = decision;
    return decision.verdict;
}

void CMovieReach::SetNoPolicy(const WebOrigin& server, const std::string& why) {
    SetRefused(server, "no crossdomain.xml (" + why + ")");
}

void CMovieReach::SetRefused(const WebOrigin& server, const std::string& reason) {
    m_decisions[KeyOf(server)] = {Verdict::kRefused, reason};
}

std::string CMovieReach::RefusalReason(const WebOrigin& server) const {
    const auto found = m_decisions.find(KeyOf(server));
    return found == m_decisions.end() ? std::string() : found->second.reason;
}

}  // namespace platform::flash
