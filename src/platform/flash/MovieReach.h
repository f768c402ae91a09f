#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/flash/AddressRange.h"
#include "platform/flash/CrossDomainPolicy.h"
#include "platform/flash/WebOrigin.h"

namespace platform::flash {

// What the game movie's HTTP may reach during one run, as the Flash player allowed it: the operator's
// own hosts freely; any other server only when its "/crossdomain.xml" grants one of the operator's
// domains; never an address in the loopback, private or link-local ranges unless an operator host
// itself lies there. This class holds the decisions and what they rest on; fetching the policies and
// watching the connections is the caller's part.
class CMovieReach {
public:
    enum class Verdict { kUnknown, kAsking, kGranted, kRefused };

    // Adds the host of an http or https address to the operator's hosts. False when the address names
    // none, or the host is known already.
    bool AddOperatorAddress(const std::string& address);
    const std::vector<WebOrigin>& OperatorOrigins() const { return m_operators; }
    // The operator's host at the same port; the standard ports 80 and 443 count as one, so an operator
    // named by "https://cdn.example/" is reached by "http://cdn.example/" too.
    bool IsOperator(const WebOrigin& target) const;

    // An operator host resolves into `range`: connections there are allowed from now on.
    void AllowRange(AddressRange range);
    bool IsRangeAllowed(AddressRange range) const;

    // The policy decision for a server (scheme, host and port: a policy covers only the server it came
    // from), kUnknown until it is asked for.
    Verdict PolicyVerdict(const WebOrigin& server) const;
    void SetAsking(const WebOrigin& server);
    // Decides with the server's policy document; answers the verdict. `reason` is set when refused.
    Verdict SetPolicy(const WebOrigin& server, const CrossDomainPolicy& policy, std::string& reason);
    // The server gave no policy (no answer, not 200, too large, too slow): refused for the run.
    void SetNoPolicy(const WebOrigin& server, const std::string& why);
    // The server may not be reached for `reason` (e.g. where it lies): refused for the run.
    void SetRefused(const WebOrigin& server, const std::string& reason);
    // Why the server was refused; empty when it was not.
    std::string RefusalReason(const WebOrigin& server) const;

    // True the first time for `key`: each refused host is logged once.
    bool TakeFirstRefusal(const std::string& key) { return m_logged.insert(key).second; }

private:
    struct Decision {
        Verdict verdict = Verdict::kUnknown;
        std::string reason;
    };
    static std::string KeyOf(const WebOrigin& server);

    std::vector<WebOrigin> m_operators;
    std::set<AddressRange> m_allowedRanges{AddressRange::kPublic};
    std::map<std::string, Decision> m_decisions;
    std::set<std::string> m_logged;
};

}  // namespace platform::flash
