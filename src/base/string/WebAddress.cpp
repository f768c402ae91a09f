#include "base/string/WebAddress.h"

#include <strings.h>

namespace kolib::string {

namespace {

bool HasSchemePrefix(const std::string& address, const char* prefix, size_t length) {
    return address.size() > length && strncasecmp(address.c_str(), prefix, length) == 0;
}

}  // namespace

bool IsWebAddress(const std::string& address) {
    return HasSchemePrefix(address, "http://", 7) || HasSchemePrefix(address, "https://", 8);
}

}  // namespace kolib::string
