#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::flash {

// The kinds of network address a movie's request may be refused for. Anything not in one of the
// inner ranges is public.
enum class AddressRange {
    kPublic,
    kLoopback,  // 127.0.0.0/8, ::1, and the "this host" addresses 0.0.0.0/8 and :: that reach it too
    kPrivate,   // 10/8, 172.16/12, 192.168/16, 100.64/10, 198.18/15, 192.0.0/24 and the unique-local fc00::/7
                // (with the old fec0::/10)
    kLinkLocal,  // 169.254/16, fe80::/10
};

// The range of an address in network byte order: 4 bytes for IPv4, 16 for IPv6 (an IPv4 address
// mapped, compatible, NAT64- or 6to4-embedded in IPv6 counts as the IPv4 address). Any other size is public:
// there is nothing to refuse.
AddressRange ClassifyAddress(const uint8_t* bytes, size_t size);

// The range of a numeric IPv4 or IPv6 address (brackets allowed); none when `text` is not one.
std::optional<AddressRange> ClassifyAddressText(const std::string& text);

// "public", "loopback", "private", "link-local": for log lines.
const char* RangeName(AddressRange range);

}  // namespace platform::flash
