/*
 * Sorts an address into a range by its leading bytes. Text is first parsed into network-order
 * bytes, the byte count then picks the IPv4 or IPv6 rules, and an IPv6 address that carries an
 * IPv4 one is handed to the IPv4 rules, so both forms get the same answer. No state is kept
 * between calls.
 */
#include "platform/flash/AddressRange.h"

#include <arpa/inet.h>

#include <algorithm>

namespace platform::flash {

namespace {

// The masks keep just the prefix bits of the second byte: 172.31.x.x gives 31 & 0xF0 = 16 and is
// private, while 172.32.x.x gives 32 and is public.
AddressRange ClassifyIpv4(const uint8_t* a) {
    if (a[0] == 127 || a[0] == 0) {
        return AddressRange::kLoopback;
    }
    // The private ranges, the carrier-grade shared range 100.64/10, the benchmarking range 198.18/15 and
    // the protocol assignments 192.0.0/24: none of them is a server on the internet.
    if (a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168) ||
        (a[0] == 100 && (a[1] & 0xC0) == 64) || (a[0] == 198 && (a[1] & 0xFE) == 18) ||
        (a[0] == 192 && a[1] == 0 && a[2] == 0)) {
        return AddressRange::kPrivate;
    }
    if (a[0] == 169 && a[1] == 254) {
        return AddressRange::kLinkLocal;
    }
    return AddressRange::kPublic;
}

AddressRange ClassifyIpv6(const uint8_t* a) {
    const bool zeroTen = std::all_of(a, a + 10, [](uint8_t b) { return b == 0; });
    if (zeroTen && a[10] == 0xFF && a[11] == 0xFF) {
        return ClassifyIpv4(a + 12);  // ::ffff:a.b.c.d
    }
    if (zeroTen && a[10] == 0 && a[11] == 0 && a[12] == 0 && a[13] == 0 && a[14] == 0 && a[15] <= 1) {
        return AddressRange::kLoopback;  // ::1 and ::
    }
    // IPv4 addresses carried inside IPv6 ones reach the IPv4 host: ::a.b.c.d (the old compatible form),
    // NAT64's 64:ff9b::a.b.c.d and 6to4's 2002:aabb:ccdd::.
    static const uint8_t kNat64[12] = {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
    if ((zeroTen && a[10] == 0 && a[11] == 0) || std::equal(kNat64, kNat64 + 12, a)) {
        return ClassifyIpv4(a + 12);
    }
    if (a[0] == 0x20 && a[1] == 0x02) {
        return ClassifyIpv4(a + 2);
    }
    // The first mask joins fc and fd. After FE, the top two bits of the second byte decide: 11 is
    // private, 10 is link-local, so febf:: is still link-local.
    if ((a[0] & 0xFE) == 0xFC || (a[0] == 0xFE && (a[1] & 0xC0) == 0xC0)) {
        return AddressRange::kPrivate;
    }
    if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) {
        return AddressRange::kLinkLocal;
    }
    return AddressRange::kPublic;
}

}  // namespace

AddressRange ClassifyAddress(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr) {
        return AddressRange::kPublic;
    }
    if (size == 4) {
        return ClassifyIpv4(bytes);
    }
    if (size == 16) {
        return ClassifyIpv6(bytes);
    }
    return AddressRange::kPublic;
}

// A host name or a shortened form such as 10.1 is not accepted by inet_pton and gives no value,
// which callers must keep apart from public.
std::optional<AddressRange> ClassifyAddressText(const std::string& text) {
    std::string bare = text;
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
        bare = bare.substr(1, bare.size() - 2);
    }
    uint8_t bytes[16];
    if (inet_pton(AF_INET, bare.c_str(), bytes) == 1) {
        return ClassifyAddress(bytes, 4);
    }
    if (inet_pton(AF_INET6, bare.c_str(), bytes) == 1) {
        return ClassifyAddress(bytes, 16);
    }
    return std::nullopt;
}

const char* RangeName(AddressRange range) {
    switch (range) {
        case AddressRange::kPublic:
            return "public";
        case AddressRange::kLoopback:
            return "loopback";
        case AddressRange::kPrivate:
            return "private";
        case AddressRange::kLinkLocal:
            return "link-local";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

}  // namespace platform::flash
