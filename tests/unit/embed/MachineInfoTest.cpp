/*
 * Checks how the machine's identity is put together: six hardware-address bytes become dashed
 * text, a fetched page yields the address between its brackets, and an adapter list yields the
 * first usable hardware address. The adapter tests fill a hand-made list entry by entry, take its
 * head, and pass that to the same lookup that would walk a real getifaddrs list. Each step has a
 * fixed answer for missing input, and the tests pin those answers along with the normal ones.
 */
#include "embed/MachineInfo.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/sys/NetworkAdapter.h"

namespace {

TEST(MachineInfo, HardwareAddressIsLowercaseHexJoinedByDashes) {
    EXPECT_EQ(embed::FormatHardwareAddress(embed::HardwareAddress{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}),
              "00-1a-2b-3c-4d-5e");
    EXPECT_EQ(embed::FormatHardwareAddress(embed::HardwareAddress{0xff, 0xAB, 0x01, 0x10, 0x0f, 0xf0}),
              "ff-ab-01-10-0f-f0");
    // No address formats as six zero bytes, so the text has the same 17-character shape with or
    // without an adapter.
    EXPECT_EQ(embed::FormatHardwareAddress(std::nullopt), "00-00-00-00-00-00");
}

TEST(MachineInfo, OutsidePageGivesTheTextBetweenTheFirstBrackets) {
    struct Case {
        const char* label;
        std::string page;
        int result;
        std::string address;
    };
    const Case cases[] = {
        {"one line", "Your address is [203.0.113.7]", 0, "203.0.113.7"},
        {"first qualifying line", "<html>\r\n<b>[</b>\r\nIP: [198.51.100.2]\r\n[10.0.0.1]\r\n", 0,
         "198.51.100.2"},
        {"first brackets of the line", "[1.1.1.1] and [2.2.2.2]", 0, "1.1.1.1"},
        {"closing bracket first", "x ] y [203.0.113.7]", 0, ""},
        {"brackets on separate lines", "[\n203.0.113.7\n]", -2, "unchanged"},
        {"no brackets", "203.0.113.7\n", -2, "unchanged"},
        {"empty page", "", -2, "unchanged"},
        {"a carriage return inside the brackets stays", "[203.0.113.7\r]", 0, "203.0.113.7\r"},
        {"last line without line end", "a\nb [192.0.2.1]", 0, "192.0.2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The preset shows whether the output was written: a result of -2 must leave it alone,
        // while a result of 0 may set it to an empty string.
        std::string address = "unchanged";
        EXPECT_EQ(embed::ParseOutsideAddressPage(c.page, address), c.result);
        EXPECT_EQ(address, c.address);
    }
}

TEST(MachineInfo, PublicAddressFallsBackToLoopback) {
    EXPECT_EQ(embed::PublicAddressFromPage(std::string("IP [203.0.113.7]")), "203.0.113.7");
    EXPECT_EQ(embed::PublicAddressFromPage(std::string("no address here")), "127.0.0.1");
    EXPECT_EQ(embed::PublicAddressFromPage(std::nullopt), "127.0.0.1");
}

// A hand-made adapter list in the shape getifaddrs answers.
class AdapterList {
public:
    // The address may have at most the eight bytes of sll_addr. The node points into its own
    // entry, so entries must not move once filled; the fixed array ensures that, and a list must
    // not be copied.
    void AddPacket(const char* name, unsigned flags, std::initializer_list<uint8_t> address) {
        Entry& entry = Add(name, flags);
        std::memset(&entry.link, 0, sizeof(entry.link));
        entry.link.sll_family = AF_PACKET;
        entry.link.sll_halen = static_cast<unsigned char>(address.size());
        std::copy(address.begin(), address.end(), entry.link.sll_addr);
        entry.node.ifa_addr = reinterpret_cast<sockaddr*>(&entry.link);
    }
    void AddInet(const char* name, unsigned flags) {
        Entry& entry = Add(name, flags);
        std::memset(&entry.inet, 0, sizeof(entry.inet));
        entry.inet.sin_family = AF_INET;
        entry.node.ifa_addr = reinterpret_cast<sockaddr*>(&entry.inet);
    }
    // The null address from the entry's initialiser stays, as getifaddrs may report for an
    // interface without one.
    void AddWithoutAddress(const char* name) { Add(name, IFF_UP); }
    // Links the entries added so far, so it must be called again after a later Add. The last entry
    // keeps its null ifa_next, and an empty list gives a null head.
    const ifaddrs* Head() {
        for (size_t i = 0; i + 1 < m_count; ++i) {
            m_entries[i].node.ifa_next = &m_entries[i + 1].node;
        }
        return m_count == 0 ? nullptr : &m_entries[0].node;
    }

private:
    struct Entry {
        ifaddrs node{};
        sockaddr_ll link{};
        sockaddr_in inet{};
    };
    Entry& Add(const char* name, unsigned flags) {
        Entry& entry = m_entries[m_count++];
        entry.node.ifa_name = const_cast<char*>(name);
        entry.node.ifa_flags = flags;
        return entry;
    }
    Entry m_entries[8];
    size_t m_count = 0;
};

TEST(NetworkAdapter, FirstNonLoopbackPacketEntryGivesTheAddress) {
    AdapterList list;
    list.AddPacket("lo", IFF_UP | IFF_LOOPBACK, {0, 0, 0, 0, 0, 0});
    list.AddWithoutAddress("tun0");
    list.AddInet("eth0", IFF_UP);
    // A packet entry with a length of zero carries no address and must be passed over like the
    // entries before it.
    list.AddPacket("tun1", IFF_UP, {});
    list.AddPacket("eth0", IFF_UP, {0x52, 0x54, 0x00, 0xab, 0xcd, 0xef});
    list.AddPacket("wlan0", IFF_UP, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    const auto address = platform::sys::FirstAdapterAddress(list.Head());
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(embed::FormatHardwareAddress(address), "52-54-00-ab-cd-ef");
}

TEST(NetworkAdapter, LoopbackOnlyGivesNoneAndShortAddressesArePadded) {
    AdapterList loopbackOnly;
    // The address bytes are not zero here, so only the loopback flag can be the reason for
    // refusing the entry.
    loopbackOnly.AddPacket("lo", IFF_UP | IFF_LOOPBACK, {1, 2, 3, 4, 5, 6});
    loopbackOnly.AddInet("lo", IFF_UP | IFF_LOOPBACK);
    EXPECT_EQ(platform::sys::FirstAdapterAddress(loopbackOnly.Head()), std::nullopt);
    EXPECT_EQ(platform::sys::FirstAdapterAddress(nullptr), std::nullopt);

    AdapterList shortAddress;
    shortAddress.AddPacket("arc0", IFF_UP, {0x7f});
    EXPECT_EQ(embed::FormatHardwareAddress(platform::sys::FirstAdapterAddress(shortAddress.Head())),
              "7f-00-00-00-00-00");
}

}  // namespace
