/*
 * Turns the raw adapter bytes and the fetched page into the texts of the machine-information
 * report, with a fixed substitute where either is missing.
 */
#include "embed/MachineInfo.h"

#include <cstdio>

namespace embed {

std::string FormatHardwareAddress(const std::optional<HardwareAddress>& address) {
    const HardwareAddress bytes = address.value_or(HardwareAddress{});
    // The pattern's size counts its terminating zero: 17 characters and 1 make the 18 bytes
    // snprintf needs.
    char text[sizeof("xx-xx-xx-xx-xx-xx")];
    std::snprintf(text, sizeof(text), "%02x-%02x-%02x-%02x-%02x-%02x", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return text;
}

int ParseOutsideAddressPage(const std::string& page, std::string& address) {
    size_t start = 0;
    while (start < page.size()) {
        size_t end = page.find('\n', start);
        if (end == std::string::npos) {
            // Must replace npos: npos + 1 wraps to 0, and the scan would start over without end.
            end = page.size();
        }
        std::string line = page.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t open = line.find('[');
        const size_t close = line.find(']');
        if (open != std::string::npos && close != std::string::npos) {
            // For "ip[abc]" open is 2 and close is 6, so 3 characters from index 3 are taken.
            address = close > open ? line.substr(open + 1, close - open - 1) : std::string();
            return kOutsideAddressFound;
        }
        start = end + 1;
    }
    return kOutsideAddressMissing;
}

std::string PublicAddressFromPage(const std::optional<std::string>& page) {
    std::string address;
    // An empty address between the brackets still counts as found and is passed on empty, not
    // replaced by the fallback.
    if (!page.has_value() || ParseOutsideAddressPage(*page, address) != kOutsideAddressFound) {
        return kFallbackPublicAddress;
    }
    return address;
}

}  // namespace embed
