/*
 * Takes the game address from a url: with header "ab:", "ab:x" gives "x" and "zab:x" stays whole.
 */
#include "prepare/GameAddress.h"

namespace prepare {

std::optional<std::string> GameAddressFromUrl(const std::string& url, const std::string& header) {
    const size_t at = url.find(header);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    if (at == 0) {
        return url.substr(header.size());
    }
    return url;
}

}  // namespace prepare
