/*
 * Checks that CCSLock can be entered repeatedly by its owner, keeps other threads out until each
 * entry is undone, and protects a plain counter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/sync/CSLock.h"

using kolib::sync::lock::CCSLock;

TEST(CSLock, IsReentrantForItsOwnerAndExcludesOthers) {
    CCSLock lock;
    lock.Lock();
    ASSERT_TRUE(lock.TryLock());  // the owner enters again
    bool otherGotIt = true;
    // This needs a second thread, since the owner's own TryLock would succeed. The join makes the
    // plain bool readable here.
    std::thread other([&] { otherGotIt = lock.TryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    // Two entries need two Unlock calls before another thread can get in.
    lock.Unlock();
    lock.Unlock();
    std::thread after([&] {
        otherGotIt = lock.TryLock();
        if (otherGotIt) {
            lock.Unlock();
        }
    });
    after.join();
    EXPECT_TRUE(otherGotIt);
}

TEST(CSLock, SerialisesIncrementsOfManyThreads) {
    CCSLock lock;
    // Deliberately not atomic: only the lock keeps increments from being lost, and 4 * 20000 must
    // arrive.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                lock.Lock();
                ++counter;
                lock.Unlock();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 80000);
}
