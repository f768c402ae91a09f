#include "prepare/HeadScramble.h"

#include <algorithm>

#include "prepare/ScrambleMask.h"

namespace prepare {

void ScrambleHead(uint8_t* buffer, size_t count) {
    if (buffer == nullptr) {
        return;
    }
    const size_t words = count / 4;
    for (size_t i = 0; i < words; ++i) {
        uint8_t* at = buffer + 4 * i;
        const uint32_t mask = kHeadScrambleMask[i % 4];
        // Byte-wise so the result is the same on any byte order and needs no aligned access.
        at[0] = static_cast<uint8_t>(at[0] ^ (mask & 0xFF));
        at[1] = static_cast<uint8_t>(at[1] ^ ((mask >> 8) & 0xFF));
        at[2] = static_cast<uint8_t>(at[2] ^ ((mask >> 16) & 0xFF));
        at[3] = static_cast<uint8_t>(at[3] ^ ((mask >> 24) & 0xFF));
    }
}

void ScrambleFileHead(std::vector<uint8_t>& bytes) {
    ScrambleHead(bytes.data(), std::min(kScrambledHeadBytes, bytes.size()));
}

}  // namespace prepare
