// The entry point of every test program that needs a display: GoogleTest first (it takes its own
// options), then the toolkit; without a display the program says so and fails instead of skipping,
// because these programs only run under with_display.sh.
#include "DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/ui/Toolkit.h"

namespace display_test {

bool PumpUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        platform::ui::ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

}  // namespace display_test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!platform::ui::InitToolkit(&argc, &argv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
