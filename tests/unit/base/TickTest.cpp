/*
 * Drives a counter that widens a wrapping 32-bit millisecond tick to 64 bits, counted from its
 * construction. The wrap tests set one shared atomic as the clock; the last test uses the
 * system's.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/Tick.h"

using kolib::CTickCounter;

namespace {

std::atomic<uint32_t> g_fakeNow{0};
uint32_t FakeTick() {
    return g_fakeNow.load();
}

}  // namespace

TEST(TickCounter, KeepsCountingAcrossTheWrap) {
    g_fakeNow = 0xFFFFFF00u;
    CTickCounter counter(&FakeTick);
    EXPECT_EQ(counter.Now(), 0u);
    g_fakeNow = 0xFFFFFFFFu;
    EXPECT_EQ(counter.Now(), 0xFFu);
    g_fakeNow = 0x10u;  // wrapped: 0x100 + 0x10 - 0x100 ... = 0x110 ms since start
    EXPECT_EQ(counter.Now(), 0x110u);
    EXPECT_EQ(counter.WrapCount(), 1u);
    g_fakeNow = 0x20u;
    EXPECT_EQ(counter.Now(), 0x120u);
    EXPECT_EQ(counter.WrapCount(), 1u);
}

TEST(TickCounter, SecondWrapAddsAnotherFullPeriod) {
    g_fakeNow = 100;
    CTickCounter counter(&FakeTick);
    g_fakeNow = 0xFFFFFFF0u;
    counter.Now();
    g_fakeNow = 50;
    EXPECT_EQ(counter.Now(), (uint64_t{1} << 32) + 50 - 100);
    g_fakeNow = 0xFFFFFFF0u;
    // Without this reading the counter would see only 50 and then 60, with nothing to tell it that
    // the clock had wrapped in between.
    counter.Now();
    g_fakeNow = 60;
    EXPECT_EQ(counter.Now(), (uint64_t{2} << 32) + 60 - 100);
}

TEST(TickCounter, SystemTickMovesForward) {
    const uint64_t first = kolib::GetTickMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t second = kolib::GetTickMs();
    // The 5 ms of slack allow for a coarse system tick.
    EXPECT_GE(second, first + 15);
}
