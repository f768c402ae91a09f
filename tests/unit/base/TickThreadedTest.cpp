#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/Tick.h"

namespace {

std::atomic<uint32_t> g_threadedNow{0};
uint32_t ThreadedTick() {
    return g_threadedNow.load();
}

}  // namespace

// Many readers around the moment of the wrap: it is counted once and no reader sees time go backwards.
TEST(TickCounterThreaded, WrapIsCountedOnceAmongManyReaders) {
    g_threadedNow = 0xFFFFF000u;
    kolib::CTickCounter counter(&ThreadedTick);
    std::atomic<bool> backwards{false};
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            uint64_t last = 0;
            while (!stop) {
                const uint64_t now = counter.Now();
                if (now < last) {
                    backwards = true;
                }
                last = now;
            }
        });
    }
    for (uint32_t step = 0; step < 0x2000; step += 64) {
        g_threadedNow = 0xFFFFF000u + step;  // passes 0xFFFFFFFF and wraps to small values
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(counter.WrapCount(), 1u);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(counter.Now(), uint64_t{0x2000} - 64);
}
