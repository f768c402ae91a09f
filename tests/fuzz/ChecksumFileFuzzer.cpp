// Reads arbitrary bytes as the CDN's checksum file ("A B"). Nothing may be read beyond the bytes, and a
// file the reader accepts keeps its answer when a terminating zero follows it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "prepare/GameParams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const auto pair = prepare::ParseChecksumFile(bytes.data(), bytes.size());
    std::vector<uint8_t> terminated(bytes);
    terminated.push_back(0);
    const auto again = prepare::ParseChecksumFile(terminated.data(), terminated.size());
    if (pair.has_value() != again.has_value() ||
        (pair && (pair->frame != again->frame || pair->dictionary != again->dictionary))) {
        __builtin_trap();
    }
    return 0;
}
