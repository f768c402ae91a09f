#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace prepare {

// How many leading bytes of a cached resource file carry the head scramble.
inline constexpr size_t kScrambledHeadBytes = 256;

// Applies the head scramble in place to the first `count` bytes of `buffer`: every whole little-endian
// 32-bit word i is XORed with word (i mod 4) of kHeadScrambleMask; a trailing part word stays as it is.
// The transform is its own inverse. Callers pass min(kScrambledHeadBytes, length).
void ScrambleHead(uint8_t* buffer, size_t count);

// Scrambles the head of a whole file's bytes: how a downloaded resource is stored in the cache.
void ScrambleFileHead(std::vector<uint8_t>& bytes);

}  // namespace prepare
