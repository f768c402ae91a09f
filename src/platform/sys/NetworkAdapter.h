#pragma once

#include <array>
#include <cstdint>
#include <optional>

struct ifaddrs;

namespace platform::sys {

// The first six bytes of the hardware address of the first adapter in `list` (a getifaddrs list) that
// is not a loopback adapter and has a hardware address (an AF_PACKET entry with a non-zero address
// length); shorter addresses are padded with zeros. None when there is no such adapter.
std::optional<std::array<uint8_t, 6>> FirstAdapterAddress(const ifaddrs* list);

// The same for the machine's own adapters; none also when they cannot be listed.
std::optional<std::array<uint8_t, 6>> GetFirstAdapterAddress();

}  // namespace platform::sys
