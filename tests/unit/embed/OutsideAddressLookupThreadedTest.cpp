// The outside-address lookup runs its fetch off the calling thread and answers through the posted tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "embed/OutsideAddressLookup.h"

namespace {

using namespace std::chrono_literals;

// Stands in for the user-interface thread's event queue.
class CTaskQueue {
public:
    // May be called from the lookup's fetch thread while the test thread runs tasks, hence the
    // lock.
    void Post(std::function<void()> task) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_tasks.push_back(std::move(task));
    }
    // Runs what was posted; answers how many tasks ran.
    size_t RunPosted() {
        std::vector<std::function<void()>> tasks;
        {
            // The lock is held only for the swap. A task run under it that called Post would lock
            // the same mutex twice; this way its new task simply waits for the next round.
            std::lock_guard<std::mutex> hold(m_lock);
            tasks.swap(m_tasks);
        }
        for (auto& task : tasks) {
            task();
        }
        return tasks.size();
    }
    // Runs posted tasks until `done` holds or the time is up.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        // The condition is tested before anything runs, so one that already holds leaves the queue
        // untouched. The time is checked only between rounds, so a slow task can overrun the
        // limit.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            RunPosted();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<std::function<void()>> m_tasks;
};

TEST(OutsideAddressLookupThreaded, TheCallerDoesNotWaitForTheFetchAndTheAnswerComesThroughItsQueue) {
    // Declared before the lookup so that it is destroyed after it: the posting function keeps a
    // reference to the queue.
    CTaskQueue ui;
    std::atomic<bool> release{false};
    std::atomic<bool> fetchThread{false};
    const auto caller = std::this_thread::get_id();
    embed::COutsideAddressLookup lookup(
        [&](const std::string& url) -> std::optional<std::string> {
            fetchThread = std::this_thread::get_id() != caller;
            // Holds the fetch until the test lets go. If Start fetched on the calling thread, the
            // test would hang here, because release is set only after both calls return.
            while (!release) {
                std::this_thread::sleep_for(1ms);
            }
            if (url == "http://ip/fails") {
                return std::nullopt;
            }
            return "You are at\n[203.0.113.7]\n";
        },
        [&](std::function<void()> task) { ui.Post(std::move(task)); });
    std::vector<std::string> answers;
    // The list needs no lock, since the callbacks run inside RunPosted on the test's own thread.
    lookup.Start("http://ip/", [&](const std::string& address) { answers.push_back(address); });
    lookup.Start("http://ip/fails", [&](const std::string& address) { answers.push_back(address); });
    // Start returned while the fetch is held: nothing has been answered, on any thread.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ui.RunPosted(), 0u);
    EXPECT_TRUE(answers.empty());
    release = true;
    ASSERT_TRUE(ui.RunUntil([&] { return answers.size() == 2; }));
    EXPECT_TRUE(fetchThread);
    // The answers keep the order of the Start calls, and the failed fetch is answered with
    // loopback instead of being left out.
    EXPECT_EQ(answers, (std::vector<std::string>{"203.0.113.7", "127.0.0.1"}));
}

TEST(OutsideAddressLookupThreaded, NoAddressPageAnswersAtOnce) {
    CTaskQueue ui;
    bool fetched = false;
    embed::COutsideAddressLookup lookup(
        [&](const std::string&) -> std::optional<std::string> {
            fetched = true;
            return std::nullopt;
        },
        [&](std::function<void()> task) { ui.Post(std::move(task)); });
    std::string answer;
    lookup.Start("", [&](const std::string& address) { answer = address; });
    // The queue was never run, so the callback must have been called inside Start itself.
    EXPECT_EQ(answer, "127.0.0.1");
    EXPECT_FALSE(fetched);
}

TEST(OutsideAddressLookupThreaded, AnswersOfALookupThatIsGoneAreDropped) {
    CTaskQueue ui;
    std::atomic<int> fetches{0};
    bool answered = false;
    {
        embed::COutsideAddressLookup lookup(
            [&](const std::string&) -> std::optional<std::string> {
                ++fetches;
                // Keeps the first fetch busy long enough for the lookup to be destroyed during it.
                std::this_thread::sleep_for(50ms);
                return "[198.51.100.1]";
            },
            [&](std::function<void()> task) { ui.Post(std::move(task)); });
        lookup.Start("http://ip/", [&](const std::string&) { answered = true; });
        lookup.Start("http://ip/", [&](const std::string&) { answered = true; });
        // Without this wait the lookup could be gone before any fetch began, and the count below
        // would not be certain to reach one.
        while (fetches == 0) {
            std::this_thread::sleep_for(1ms);
        }
    }  // waits for the fetch under way; the queued one never starts
    EXPECT_EQ(fetches, 1);
    // Runs whatever the finished fetch may have posted; such a task must notice that its lookup no
    // longer exists and call nothing.
    ui.RunPosted();
    EXPECT_FALSE(answered);
}

}  // namespace
