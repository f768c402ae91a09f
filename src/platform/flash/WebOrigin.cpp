#include "platform/flash/WebOrigin.h"

#include <algorithm>
#include <cctype>

namespace platform::flash {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string WebOrigin::HostAndPort() const {
    // Hosts are stored without brackets, so a colon marks an IPv6 address, which needs them back
    // to keep the port apart: "::1" with port 80 becomes "[::1]:80".
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string NormaliseHost(const std::string& host) {
    std::string out = Lower(host);
    if (out.size() >= 2 && out.front() == '[' && out.back() == ']') {
        out = out.substr(1, out.size() - 2);
    }
    // A fully qualified name may end in a dot; one is removed, so "example.com." equals
    // "example.com".
    if (!out.empty() && out.back() == '.') {
        out.pop_back();
    }
    return out;
}

std::optional<WebOrigin> ParseWebOrigin(const std::string& address) {
    const size_t colon = address.find("://");
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    WebOrigin origin;
    origin.scheme = Lower(address.substr(0, colon));
    if (origin.scheme != "http" && origin.scheme != "https") {
        return std::nullopt;
    }
    const size_t start = colon + 3;
    const size_t end = address.find_first_of("/?#\\", start);
    std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // User details may hold a colon, so they have to go before the port is looked for.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    std::string host = authority;
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            return std::nullopt;
        }
        // The colons inside the brackets belong to the address, so a port is looked for only after
        // "]".
        host = authority.substr(0, close + 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return std::nullopt;
            }
            port = rest.substr(1);
        }
    } else if (const size_t sep = authority.rfind(':'); sep != std::string::npos) {
        host = authority.substr(0, sep);
        port = authority.substr(sep + 1);
    }
    origin.host = NormaliseHost(host);
    if (origin.host.empty()) {
        return std::nullopt;
    }
    if (port.empty()) {
        origin.port = DefaultPort(origin.scheme);
    } else {
        // Five digits at most keep stoi from overflowing; 99999 passes here and is refused by the
        // range check.
        if (port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
            return std::nullopt;
        }
        origin.port = std::stoi(port);
        if (origin.port < 1 || origin.port > 65535) {
            return std::nullopt;
        }
    }
    return origin;
}

}  // namespace platform::flash
