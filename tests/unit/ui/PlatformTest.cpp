#include <gtest/gtest.h>

#include <glib.h>

#include "platform/ui/DefaultHandler.h"
#include "platform/ui/Timer.h"

namespace {

TEST(Platform, OnlyHttpAndHttpsAreWebAddresses) {
    struct Case {
        const char* address;
        bool web;
    };
    const Case cases[] = {
        {"http://example.invalid/", true},
        {"HTTPS://example.invalid/a?b", true},
        {"http://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@example.invalid", false},
        {"httpx://example.invalid", false},
        {"", false},
        {" http://example.invalid", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(platform::ui::IsWebAddress(c.address), c.web);
    }
}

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
