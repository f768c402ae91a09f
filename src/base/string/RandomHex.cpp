/*
 * Draws bytes from getrandom and spells each as two hex digits, high half first, so the text is
 * twice as long as `bytes`.
 */
#include "base/string/RandomHex.h"

#include <sys/random.h>
#include <sys/types.h>

#include <vector>

namespace kolib::string {

std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> random(bytes);
    // A short count is refused like an error.
    if (getrandom(random.data(), bytes, 0) != static_cast<ssize_t>(bytes)) {
        return "";
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : random) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

}  // namespace kolib::string
