/*
 * Tests for an http or https scheme and percent-encodes URL paths, byte by byte and without regard
 * to the text's encoding.
 */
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

std::string EncodeUrlPath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could give a negative
        // index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                          byte == '~' || byte == '/';
        if (keep) {
            encoded += c;
        } else {
            // A "%" is encoded too, so an already encoded "%20" becomes "%2520".
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

}  // namespace kolib::string
