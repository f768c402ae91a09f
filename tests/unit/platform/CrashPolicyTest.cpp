#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sys/CrashPolicy.h"

namespace {

using platform::sys::CCrashPolicy;
using platform::sys::CrashResponse;

// Each case is a run of crashes at these ticks, with the answer expected for each.
TEST(CrashPolicy, RestartsAtOnceUnlessTheLastCrashWasWithinAMinute) {
    struct Step {
        uint32_t atMs;
        CrashResponse expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    constexpr auto kRestart = CrashResponse::kRestart;
    constexpr auto kAsk = CrashResponse::kAsk;
    const Case cases[] = {
        {"the first crash restarts, even at tick 0", {{0, kRestart}}},
        {"a second crash soon after asks", {{5000, kRestart}, {9000, kAsk}}},
        {"a minute less a millisecond still asks", {{1000, kRestart}, {60999, kAsk}}},
        {"a full minute later restarts again", {{1000, kRestart}, {61000, kRestart}}},
        // Each crash counts from the one before it, the asked ones included: a game that keeps dying
        // keeps asking.
        {"crash after crash keeps asking", {{0, kRestart}, {30000, kAsk}, {80000, kAsk}, {200000, kRestart}}},
        // The tick wraps after 49.7 days: the difference is what counts.
        {"across the wrap of the tick", {{UINT32_MAX - 1000, kRestart}, {5000, kAsk}}},
        {"far across the wrap", {{UINT32_MAX - 1000, kRestart}, {70000, kRestart}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCrashPolicy policy;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.atMs);
            EXPECT_EQ(policy.OnCrash(step.atMs), step.expected);
        }
    }
}

}  // namespace
