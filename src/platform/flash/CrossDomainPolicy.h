#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/flash/WebOrigin.h"

namespace platform::flash {

// A server's "/crossdomain.xml" as the Flash player read it: which movie domains may load its data. A
// socket policy is the same document, whose grants also name the ports they open.
struct CrossDomainPolicy {
    struct Grant {
        std::string domain;   // "*", an exact name or address, or "*.example.com"
        bool secure = true;   // served over https: grants only movies of https origins unless "false"
        std::string toPorts;  // a socket policy's ports: "*", "843", "5000-5010,6000"; empty when absent
    };
    bool valid = false;       // a well-formed document whose root is <cross-domain-policy>
    bool denyAll = false;     // <site-control permitted-cross-domain-policies="none"/>
    bool masterOnly = false;  // <site-control permitted-cross-domain-policies="master-only"/>
    std::vector<Grant> grants;
};

// Reads a policy document. Anything that is not well-formed XML with a <cross-domain-policy> root gives
// a policy that is not valid (and grants nothing).
CrossDomainPolicy ParseCrossDomainPolicy(const uint8_t* data, size_t size);

// Whether the domain pattern of a grant covers `host` (normalised, see NormaliseHost): "*" covers every
// host; "*.example.com" covers example.com and every name below it, but no numeric address; anything
// else covers exactly that name or address, without regard to letter case.
bool DomainPatternMatches(const std::string& pattern, const std::string& host);

// Whether `policy`, fetched over https when `overHttps`, lets a movie of one of `movieOrigins` load data.
bool PolicyGrantsAny(const CrossDomainPolicy& policy, bool overHttps,
                     const std::vector<WebOrigin>& movieOrigins);

}  // namespace platform::flash
