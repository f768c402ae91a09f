/*
 * Checks a timer that runs on the GLib main loop and the choice of a tray backend from three facts
 * about the desktop. The timer test turns the main context itself, because ticks are delivered
 * only while it iterates.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include "platform/ui/Timer.h"
#include "platform/ui/TrayBackend.h"

namespace {

TEST(Platform, TimerTicksUntilStoppedOnTheLoopThatRunsIt) {
    platform::ui::CTimer timer;
    int ticks = 0;
    timer.Start(5, [&] {
        // The timer is stopped from inside its own callback, on the third tick, and must cope with
        // that.
        if (++ticks == 3) {
            timer.Stop();
        }
    });
    EXPECT_TRUE(timer.IsRunning());
    // Monotonic time is in microseconds; the five seconds keep a timer that never stops from
    // looping forever.
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (timer.IsRunning() && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.IsRunning());
    // Nothing more arrives once stopped.
    for (int i = 0; i < 5; ++i) {
        // FALSE makes the iteration return at once when nothing is due.
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_EQ(ticks, 3);
}

// The watcher decides where there is one; an XEmbed icon only on X11 without one; native Wayland with a
// bus waits for a watcher.
TEST(Platform, TrayBackendFromWhatTheDesktopOffers) {
    // In the last row a watcher without a bus counts for nothing.
    const struct {
        bool bus;
        bool watcher;
        bool x11;
        platform::ui::TrayBackend backend;
    } cases[] = {
        {true, true, true, platform::ui::TrayBackend::kStatusNotifier},
        {true, true, false, platform::ui::TrayBackend::kStatusNotifier},
        {true, false, true, platform::ui::TrayBackend::kXEmbed},
        {true, false, false, platform::ui::TrayBackend::kStatusNotifier},
        {false, false, true, platform::ui::TrayBackend::kXEmbed},
        {false, false, false, platform::ui::TrayBackend::kNone},
        {false, true, false, platform::ui::TrayBackend::kNone},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(platform::ui::ChooseTrayBackend(cases[i].bus, cases[i].watcher, cases[i].x11),
                  cases[i].backend);
    }
}

}  // namespace
