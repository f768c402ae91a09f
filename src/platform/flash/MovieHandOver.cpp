/*
 * Builds the page's load command for a movie, with the bytes encoded inside it or left for the
 * page to fetch, depending on size.
 */
#include "platform/flash/MovieHandOver.h"

namespace platform::flash {

std::string Base64(const uint8_t* data, size_t size) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes gives four characters, so 5 bytes reserve 8.
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t group = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += kDigits[(group >> 6) & 63];
        out += kDigits[group & 63];
    }
    if (i < size) {
        const bool two = i + 1 < size;
        // Absent bytes count as zero bits: the single byte 0x4D gives indices 19 and 16, then
        // padding, so "TQ==".
        const uint32_t group = (uint32_t{data[i]} << 16) | (two ? uint32_t{data[i + 1]} << 8 : 0);
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += two ? kDigits[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

MovieHandOver HandOverMovie(uint64_t serial, const std::vector<uint8_t>& movie) {
    const std::string number = std::to_string(serial);
    // A movie of exactly the limit still goes inline.
    if (movie.size() > MovieHandOver::kInlineMovieLimit) {
        return {"flashHost.load(" + number + ")", true};
    }
    // Base64 contains no quote or backslash, so the script string needs no escaping.
    return {"flashHost.load(" + number + ", \"" + Base64(movie.data(), movie.size()) + "\")", false};
}

}  // namespace platform::flash
