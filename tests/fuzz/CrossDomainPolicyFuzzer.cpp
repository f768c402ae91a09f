// Hands arbitrary bytes to the cross-domain policy reader as a server's crossdomain.xml, and the same
// bytes, line by line, as the domains of a policy written here. A policy that is not valid, or denies
// everything, grants nothing; a written policy reads back with exactly its grants. Each grant's pattern
// must cover the hosts it names (its own name in any letter case; for "*.name", that name and the names
// below it) and nothing else of the kind (a name that merely ends in the same letters, a numeric address
// under a wildcard), and a policy grants a movie exactly when one of its patterns covers the movie's host.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/flash/AddressRange.h"
#include "platform/flash/CrossDomainPolicy.h"
#include "platform/flash/InvokeXml.h"

namespace {

using platform::flash::CrossDomainPolicy;
using platform::flash::DomainPatternMatches;
using platform::flash::NormaliseHost;
using platform::flash::WebOrigin;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool IsAddress(const std::string& host) {
    return platform::flash::ClassifyAddressText(host).has_value();
}

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The grant of exactly this host decides the same as the policy's answer for a movie from it.
void CheckPolicyAnswer(const CrossDomainPolicy& policy, const std::string& host) {
    bool covered = false;
    for (const CrossDomainPolicy::Grant& grant : policy.grants) {
        covered = covered || DomainPatternMatches(grant.domain, host);
    }
    const std::vector<WebOrigin> origins = {{"http", host, 80}};
    const bool granted = platform::flash::PolicyGrantsAny(policy, false, origins);
    Check(granted == (policy.valid && !policy.denyAll && covered));
}

// Hosts a grant's pattern must cover, and hosts it must not.
void CheckPattern(const CrossDomainPolicy& policy, const std::string& pattern) {
    Check(!DomainPatternMatches(pattern, "") || pattern == "*");
    if (pattern == "*") {
        Check(DomainPatternMatches(pattern, "game.example.com") &&
              DomainPatternMatches(pattern, "127.0.0.1"));
        return;
    }
    const bool wildcard = pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0;
    const std::string name = NormaliseHost(wildcard ? pattern.substr(2) : pattern);
    if (name.empty()) {
        return;
    }
    if (name.find('*') != std::string::npos) {
        // A star anywhere but at the start of "*." covers nothing, not even the pattern's own text.
        Check(!DomainPatternMatches(pattern, name) && !DomainPatternMatches(pattern, "a." + name));
        return;
    }
    if (!wildcard) {
        Check(DomainPatternMatches(pattern, name) && DomainPatternMatches(Upper(pattern), name));
        Check(!DomainPatternMatches(pattern, "a." + name) && !DomainPatternMatches(pattern, name + "a"));
        CheckPolicyAnswer(policy, name);
        return;
    }
    for (const std::string& host : {name, "a." + name, "b.a." + name}) {
        Check(DomainPatternMatches(pattern, host) == !IsAddress(host));
        Check(DomainPatternMatches(Upper(pattern), host) == !IsAddress(host));
        CheckPolicyAnswer(policy, host);
    }
    Check(!DomainPatternMatches(pattern, "a" + name) && !DomainPatternMatches(pattern, "a-" + name));
    Check(!DomainPatternMatches(pattern, "127.0.0.1") && !DomainPatternMatches(pattern, "::1"));
}

void CheckGrants(const CrossDomainPolicy& policy) {
    if (!policy.valid) {
        Check(policy.grants.empty());
    }
    for (const CrossDomainPolicy::Grant& grant : policy.grants) {
        CheckPattern(policy, grant.domain);
    }
    for (const char* host : {"game.example.com", "127.0.0.1", "::1"}) {
        CheckPolicyAnswer(policy, host);
    }
}

CrossDomainPolicy Parse(const std::string& text) {
    return platform::flash::ParseCrossDomainPolicy(reinterpret_cast<const uint8_t*>(text.data()),
                                                   text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CrossDomainPolicy policy = platform::flash::ParseCrossDomainPolicy(data, size);
    CheckGrants(policy);

    // Each line of printable text is the domain of a grant; one that starts with "!" is not secure.
    std::vector<CrossDomainPolicy::Grant> expected;
    std::string document = "<?xml version=\"1.0\"?>\n<cross-domain-policy>\n";
    size_t start = 0;
    while (start < size && expected.size() < 8) {
        size_t end = start;
        while (end < size && data[end] != '\n') {
            ++end;
        }
        std::string line(reinterpret_cast<const char*>(data) + start, end - start);
        start = end + 1;
        bool printable = true;
        for (const char c : line) {
            printable = printable && c >= 0x20 && c < 0x7f;
        }
        const bool secure = line.empty() || line[0] != '!';
        const std::string domain = secure ? line : line.substr(1);
        if (!printable || domain.empty()) {
            continue;
        }
        expected.push_back({domain, secure});
        document += "  <allow-access-from domain=\"" + platform::flash::XmlEscape(domain) + "\"" +
                    (secure ? "" : " secure=\"false\"") + "/>\n";
    }
    const CrossDomainPolicy written = Parse(document + "</cross-domain-policy>\n");
    Check(written.valid && !written.denyAll && written.grants.size() == expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        Check(written.grants[i].domain == expected[i].domain &&
              written.grants[i].secure == expected[i].secure);
    }
    CheckGrants(written);

    const CrossDomainPolicy denied = Parse(
        document + "  <site-control permitted-cross-domain-policies=\"none\"/>\n</cross-domain-policy>\n");
    Check(denied.valid && denied.denyAll && denied.grants.size() == expected.size());
    CheckGrants(denied);
    return 0;
}
