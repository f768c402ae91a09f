/*
 * Turns the bytes of a policy document into a list of grants and decides whether one of them
 * covers a movie. Parsing gives up early with valid still false, and the grant check refuses such
 * a policy before it looks at any grant. Otherwise each grant is tried against the movie origins,
 * first by scheme and then by host pattern, and the first fit decides.
 */
#include "platform/flash/CrossDomainPolicy.h"

#include <strings.h>

#include "base/xml/XmlDocument.h"
#include "platform/flash/AddressRange.h"

namespace platform::flash {

CrossDomainPolicy ParseCrossDomainPolicy(const uint8_t* data, size_t size) {
    CrossDomainPolicy policy;
    if (data == nullptr || size == 0) {
        return policy;
    }
    kolib::CXmlDocument document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size)) {
        return policy;
    }
    const kolib::CXmlNode root = document.Top().FirstChildElement();
    // A well-formed document has one root element; the lenient reader would accept more.
    if (!root || root.Value() != "cross-domain-policy" || root.NextSiblingElement()) {
        return policy;
    }
    policy.valid = true;
    for (kolib::CXmlNode element = root.FirstChildElement(); element;
         element = element.NextSiblingElement()) {
        const std::string& name = element.Value();
        if (name == "site-control") {
            // Letter case is ignored, and a value such as "all" sets neither flag.
            const std::string* permitted = element.Attribute("permitted-cross-domain-policies");
            if (permitted != nullptr && strcasecmp(permitted->c_str(), "none") == 0) {
                policy.denyAll = true;
            } else if (permitted != nullptr && strcasecmp(permitted->c_str(), "master-only") == 0) {
                policy.masterOnly = true;
            }
        } else if (name == "allow-access-from") {
            const std::string* domain = element.Attribute("domain");
            if (domain == nullptr || domain->empty()) {
                continue;
            }
            const std::string* secure = element.Attribute("secure");
            const std::string* ports = element.Attribute("to-ports");
            // Only the text "false" turns secure off; an absent attribute or a value such as "no"
            // leaves it on.
            policy.grants.push_back({*domain, secure == nullptr || strcasecmp(secure->c_str(), "false") != 0,
                                     ports != nullptr ? *ports : std::string()});
        }
    }
    return policy;
}

bool DomainPatternMatches(const std::string& pattern, const std::string& host) {
    if (pattern == "*") {
        return true;
    }
    if (host.empty()) {
        return false;
    }
    // A bare "*." is too short for this branch and is refused further down for its asterisk.
    if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0) {
        if (ClassifyAddressText(host)) {
            return false;  // wildcards name domains, never numeric addresses
        }
        const std::string suffix = NormaliseHost(pattern.substr(2));
        if (suffix.empty() || suffix.find('*') != std::string::npos) {
            return false;
        }
        // The byte before the suffix must be a dot: for "*.example.com", "a.example.com" has one
        // at index 1 and matches, while "badexample.com" has a "d" at index 2 and does not. The
        // size check also demands at least one character before that dot, so ".example.com" fails.
        return host == suffix || (host.size() > suffix.size() + 1 &&
                                  host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                                  host[host.size() - suffix.size() - 1] == '.');
    }
    if (pattern.find('*') != std::string::npos) {
        return false;
    }
    return NormaliseHost(pattern) == host;
}

bool PolicyGrantsAny(const CrossDomainPolicy& policy, bool overHttps,
                     const std::vector<WebOrigin>& movieOrigins) {
    if (!policy.valid || policy.denyAll) {
        return false;
    }
    for (const CrossDomainPolicy::Grant& grant : policy.grants) {
        for (const WebOrigin& origin : movieOrigins) {
            // The scheme matters only for a policy fetched over https, where a secure grant leaves
            // out a movie from an http origin.
            const bool schemeFits = !overHttps || !grant.secure || origin.scheme == "https";
            if (schemeFits && DomainPatternMatches(grant.domain, origin.host)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace platform::flash
