/*
 * Pins down how CBaseList grows, shrinks and closes gaps, and how CQueueList hands elements from
 * its append list to its main list. Appended elements become visible to the consumer only through
 * Flush, which adds them behind those already there.
 */
#include <gtest/gtest.h>

#include "base/container/BaseList.h"
#include "base/container/LockList.h"
#include "base/container/QueueList.h"
#include "base/sync/CSLock.h"

using kolib::container::CBaseList;
using kolib::container::CQueueList;
using kolib::sync::lock::CCSLock;

namespace {

// Only the addresses matter: they serve as distinct pointers to store, and the values are not
// read.
int g_values[100];

int* Item(int i) {
    return &g_values[i];
}

}  // namespace

TEST(BaseList, GrowsByDoublingFromSixteen) {
    CBaseList<int*> list;
    EXPECT_EQ(list.Capacity(), 0);
    list.Add(Item(0));
    EXPECT_EQ(list.Capacity(), 16);
    for (int i = 1; i < 17; ++i) {
        // Elements 2 to 16 fit the first allocation; the 17th forces the doubling to 32.
        list.Add(Item(i));
    }
    EXPECT_EQ(list.Capacity(), 32);
    ASSERT_EQ(list.Count(), 17);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(list[i], Item(i));
    }
}

TEST(BaseList, SetCapacityNeverDropsElements) {
    CBaseList<int*> list;
    for (int i = 0; i < 5; ++i) {
        list.Add(Item(i));
    }
    list.SetCapacity(3);  // below the count: nothing changes
    EXPECT_EQ(list.Capacity(), 16);
    list.SetCapacity(5);  // equal to the count: nothing changes
    EXPECT_EQ(list.Capacity(), 16);
    list.SetCapacity(8);  // above the count: shrinks to exactly 8
    EXPECT_EQ(list.Capacity(), 8);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list[4], Item(4));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(BaseList, RemoveAtMovesTheRestDown) {
    CBaseList<int*> list;
    for (int i = 0; i < 4; ++i) {
        list.Add(Item(i));
    }
    list.RemoveAt(1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], Item(0));
    EXPECT_EQ(list[1], Item(2));
    EXPECT_EQ(list[2], Item(3));
    list.RemoveAt(7);  // out of range: ignored
    EXPECT_EQ(list.Count(), 3);
}

TEST(QueueList, FlushAppendsInOrderAndGrowsToExactly) {
    CCSLock lock;
    CQueueList<int*> queue(&lock);
    queue.Flush();  // empty append list: main list untouched
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Capacity(), 0);

    for (int i = 0; i < 3; ++i) {
        queue.Append(Item(i));
    }
    EXPECT_EQ(queue.Count(), 0);  // nothing reaches the consumer before Flush
    queue.Flush();
    // Flush makes room for just the three elements, where Add would have started at 16.
    EXPECT_EQ(queue.Capacity(), 3);
    ASSERT_EQ(queue.Count(), 3);
    queue.Append(Item(3));
    // The main list was not truncated in between, so the fourth element must land behind the first
    // three.
    queue.Flush();
    ASSERT_EQ(queue.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(queue[i], Item(i));
    }
    EXPECT_EQ(queue.AppendCount(), 0);
}
