#pragma once

#include <optional>
#include <string>

namespace platform::flash {

// Where an http or https address leads: its scheme, its host and its port, the parts that decide whom
// a movie's request reaches.
struct WebOrigin {
    std::string scheme;  // "http" or "https"
    std::string host;    // see NormaliseHost
    int port = 0;        // the scheme's default when the address names none

    bool operator==(const WebOrigin&) const = default;
    // "host:port", the key under which a server's policy is kept ("[::1]:80" for an IPv6 address).
    std::string HostAndPort() const;
};

// A host name as the decisions compare it: lower case, without the brackets of an IPv6 address and
// without a trailing dot (which names the same host).
std::string NormaliseHost(const std::string& host);

// The origin of an http or https address; none for other schemes, a missing or malformed host or port.
// User information before an "@" is not the host; the authority ends at the first "/", "?", "#" or "\".
std::optional<WebOrigin> ParseWebOrigin(const std::string& address);

// 443 for "https", 80 otherwise.
inline int DefaultPort(const std::string& scheme) {
    return scheme == "https" ? 443 : 80;
}

}  // namespace platform::flash
