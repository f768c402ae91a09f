/*
 * Runs four producers against one consumer on a CQueueList and checks that each appended element
 * comes out exactly once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/container/QueueList.h"
#include "base/sync/CSLock.h"

using kolib::container::CQueueList;
using kolib::sync::lock::CCSLock;

namespace {

// Each producer appends the address of its own slot, so the distance from the start of the array
// tells the consumer who sent an element.
int g_values[8];

}  // namespace

TEST(QueueListThreaded, ProducersAndOneConsumerLoseNothing) {
    CCSLock lock;
    CQueueList<int*> queue(&lock);
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 5000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                queue.Append(&g_values[p]);
            }
        });
    }
    std::vector<int> seen(kProducers, 0);
    int total = 0;
    while (total < kProducers * kPerProducer) {
        queue.Flush();
        for (int i = 0; i < queue.Count(); ++i) {
            ++seen[queue[i] - g_values];
        }
        // Count has to be read before Trunc empties the main list; without Trunc the next round
        // would count the same elements again.
        total += queue.Count();
        queue.Trunc();
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    for (int p = 0; p < kProducers; ++p) {
        // Counting per producer also catches a lost element that a duplicate from another producer
        // would hide in the total.
        EXPECT_EQ(seen[p], kPerProducer);
    }
}
