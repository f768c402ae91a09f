// Reads arbitrary bytes as the CDN's checksum file ("A B"). Nothing may be read beyond the bytes; a file
// is taken exactly when it has a space; each number is the low 32 bits of its decimal value, so the pair
// written back in either signed or unsigned decimal reads the same; and a terminating zero after the
// bytes changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "prepare/GameParams.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value C's conversion gives [text, end) taken modulo 2^32: blanks, a sign, then digits.
int32_t LowBits(const char* text, const char* end) {
    while (text < end && IsBlank(*text)) {
        ++text;
    }
    bool negative = false;
    if (text < end && (*text == '+' || *text == '-')) {
        negative = *text == '-';
        ++text;
    }
    uint32_t value = 0;
    for (; text < end && *text >= '0' && *text <= '9'; ++text) {
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

std::optional<prepare::ChecksumPair> Parse(const std::string& text) {
    return prepare::ParseChecksumFile(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool Same(const std::optional<prepare::ChecksumPair>& a, const prepare::ChecksumPair& b) {
    return a && a->frame == b.frame && a->dictionary == b.dictionary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const auto pair = prepare::ParseChecksumFile(bytes.data(), bytes.size());
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    const char* end = begin + bytes.size();
    const char* space = size == 0 ? nullptr : static_cast<const char*>(std::memchr(begin, ' ', size));
    if (pair.has_value() != (space != nullptr)) {
        __builtin_trap();
    }
    if (!pair) {
        return 0;
    }
    const char* second = space;
    while (second < end && *second == ' ') {
        ++second;
    }
    if (pair->frame != LowBits(begin, space) || pair->dictionary != LowBits(second, end)) {
        __builtin_trap();
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d %d", pair->frame, pair->dictionary);
    if (!Same(Parse(text), *pair)) {
        __builtin_trap();
    }
    std::snprintf(text, sizeof text, "%u  %u\r\n", static_cast<uint32_t>(pair->frame),
                  static_cast<uint32_t>(pair->dictionary));
    if (!Same(Parse(text), *pair)) {
        __builtin_trap();
    }
    std::vector<uint8_t> terminated(bytes);
    terminated.push_back(0);
    if (!Same(prepare::ParseChecksumFile(terminated.data(), terminated.size()), *pair)) {
        __builtin_trap();
    }
    return 0;
}
