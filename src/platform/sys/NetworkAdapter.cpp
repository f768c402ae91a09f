#include "platform/sys/NetworkAdapter.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>

namespace platform::sys {

std::optional<std::array<uint8_t, 6>> FirstAdapterAddress(const ifaddrs* list) {
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // Every adapter appears once per address family; only the packet entry carries the hardware
        // address.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // Tunnels and other adapters without a hardware address have nothing to report.
        if (link->sll_halen == 0) {
            continue;
        }
        std::array<uint8_t, 6> address{};
        const size_t length = std::min<size_t>(link->sll_halen, address.size());
        std::copy(link->sll_addr, link->sll_addr + length, address.begin());
        return address;
    }
    return std::nullopt;
}

std::optional<std::array<uint8_t, 6>> GetFirstAdapterAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return std::nullopt;
    }
    const auto address = FirstAdapterAddress(list);
    freeifaddrs(list);
    return address;
}

}  // namespace platform::sys
