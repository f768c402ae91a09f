// Hands arbitrary bytes to the cross-domain policy reader as a server's crossdomain.xml, then asks the
// result about a few movie origins. A policy that is not valid, or denies everything, must grant nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/flash/CrossDomainPolicy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::flash::CrossDomainPolicy policy = platform::flash::ParseCrossDomainPolicy(data, size);
    if (!policy.valid && !policy.grants.empty()) {
        __builtin_trap();
    }
    const std::vector<platform::flash::WebOrigin> origins = {
        {"http", "game.example.com", 80}, {"https", "127.0.0.1", 443}, {"http", "::1", 8080}};
    for (const bool overHttps : {false, true}) {
        const bool granted = platform::flash::PolicyGrantsAny(policy, overHttps, origins);
        if (granted && (!policy.valid || policy.denyAll)) {
            __builtin_trap();
        }
    }
    for (const platform::flash::CrossDomainPolicy::Grant& grant : policy.grants) {
        for (const platform::flash::WebOrigin& origin : origins) {
            platform::flash::DomainPatternMatches(grant.domain, origin.host);
        }
    }
    return 0;
}
