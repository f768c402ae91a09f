#pragma once

#include <array>
#include <cstdint>

namespace prepare {

// The fixed mask of the head scramble of cached resource files, as four little-endian 32-bit words.
// Files already in players' caches were written with it, and the operator's tool checks resources with
// it: changing it makes every cached file count as stale.
inline constexpr std::array<uint32_t, 4> kHeadScrambleMask = {0x5A3C96E1u, 0x0F1E2D3Cu, 0xC3B4A596u,
                                                              0x7E6D5C4Bu};

}  // namespace prepare
