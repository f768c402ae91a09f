#pragma once

#include <array>
#include <cstdint>

namespace embed {

// The four words XORed, as little-endian 32-bit words, over a deciphered game frame. Game frames on the
// operator's servers are made with them (launcher-tool cdn / encipher): changing them makes every
// published game frame unreadable.
inline constexpr std::array<uint32_t, 4> kGameFrameMask = {0x3D5B7F91u, 0xA4C6E802u, 0x1F2E3D4Cu,
                                                           0x8B9AA9B8u};

}  // namespace embed
