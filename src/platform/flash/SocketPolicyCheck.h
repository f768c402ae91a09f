#pragma once

#include <string>
#include <vector>

#include "platform/flash/CrossDomainPolicy.h"

namespace platform::flash {

// Whether a socket policy's "to-ports" text covers `port`: "*", a port, a range "5000-5010", or a list
// of these separated by commas. Anything malformed covers nothing.
bool PortListCovers(const std::string& toPorts, int port);

// Whether `policy`, served from `policyPort`, lets a movie of one of `movieHosts` (normalised) open a
// socket to `port`. As in the Flash player, a policy served from a port of 1024 or above grants no
// port below 1024.
bool SocketPolicyGrants(const CrossDomainPolicy& policy, int policyPort, int port,
                        const std::vector<std::string>& movieHosts);

// Decides, as the Flash player did since version 9.0.124, whether a movie may open a socket to one
// port of one host: first the host's master policy on port 843; when that grants nothing and permits
// other policies (its site control is neither "none" nor "master-only"), or there is none, the policy
// served on the port itself. Each policy is asked with "<policy-file-request/>" and a zero byte; the
// caller fetches them (with the time-out and size cap it chooses) and reports each answer.
class CSocketPolicyCheck {
public:
    static constexpr int kMasterPolicyPort = 843;

    CSocketPolicyCheck(int port, std::vector<std::string> movieHosts);

    // The port whose policy to ask for next; 0 once decided.
    int NextPolicyPort() const { return m_next; }
    // What that port answered: a policy document, or null when it gave none (no connection, no answer in
    // time, too large, not a policy).
    void OnPolicy(const CrossDomainPolicy* policy);

    bool Decided() const { return m_next == 0; }
    bool Granted() const { return m_granted; }
    // Why it was refused, for the log ("port 843 gave no policy and port 5000 ...").
    const std::string& Reason() const { return m_reason; }

private:
    void Refuse(const std::string& why);

    int m_port;
    std::vector<std::string> m_movieHosts;
    int m_next = kMasterPolicyPort;
    bool m_granted = false;
    std::string m_reason;
    std::string m_masterSaid;  // what the master policy said, for the reason
};

}  // namespace platform::flash
