#include <gtest/gtest.h>

#include <glib.h>

#include "platform/ui/Timer.h"

namespace {

TEST(Platform, TimerTicksUntilStoppedOnTheLoopThatRunsIt) {
    platform::ui::CTimer timer;
    int ticks = 0;
    timer.Start(5, [&] {
        if (++ticks == 3) {
            timer.Stop();
        }
    });
    EXPECT_TRUE(timer.IsRunning());
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (timer.IsRunning() && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.IsRunning());
    // Nothing more arrives once stopped.
    for (int i = 0; i < 5; ++i) {
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_EQ(ticks, 3);
}

}  // namespace
