#include <gtest/gtest.h>

#include "platform/uitypes/Geometry.h"

namespace {

using platform::ui::Point;
using platform::ui::Rect;

TEST(Geometry, CentringKeepsTheSignOfTheHalves) {
    struct Case {
        Rect area;
        int width, height;
        Point expected;
    };
    const Case cases[] = {
        {{0, 0, 1280, 1024}, 600, 400, {340, 312}},
        {{0, 30, 1280, 994}, 601, 401, {339, 326}},   // odd leftovers round toward zero
        {{0, 0, 800, 600}, 1001, 901, {-100, -150}},  // larger than the area: starts above and left of it
        {{100, 50, 800, 600}, 1000, 700, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(platform::ui::CentreInArea(c.area, c.width, c.height), c.expected);
    }
}

TEST(Geometry, CentringFromTheCornerNeverStartsOutsideTheArea) {
    struct Case {
        Rect area;
        int width, height;
        Point expected;
    };
    const Case cases[] = {
        {{0, 0, 1280, 1024}, 372, 87, {454, 468}},
        {{1280, 200, 1024, 768}, 372, 87, {1606, 540}},   // a primary monitor right of and below another
        {{-1024, 0, 1024, 768}, 373, 88, {-699, 340}},    // left of the origin
        {{1280, 200, 800, 600}, 1000, 700, {1280, 200}},  // larger: pinned to the monitor's corner
        {{0, 0, 800, 600}, 1000, 500, {0, 50}},           // each axis on its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area.x);
        EXPECT_EQ(platform::ui::CentreInAreaFromCorner(c.area, c.width, c.height), c.expected);
    }
}

TEST(Geometry, OpaqueRunsSkipFullyTransparentPixels) {
    const unsigned char alpha[] = {0, 255, 1, 0,  //
                                   0, 0,   0, 0,  //
                                   9, 0,   0, 200};
    const auto runs = platform::ui::OpaqueRuns(alpha, 4, 3, 0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (Rect{1, 0, 2, 1}));
    EXPECT_EQ(runs[1], (Rect{0, 2, 1, 1}));
    EXPECT_EQ(runs[2], (Rect{3, 2, 1, 1}));
    EXPECT_TRUE(Rect{}.Empty());
    EXPECT_TRUE((Rect{5, 5, 10, 10}).Contains(5, 14));
    EXPECT_FALSE((Rect{5, 5, 10, 10}).Contains(15, 5));
}

}  // namespace
