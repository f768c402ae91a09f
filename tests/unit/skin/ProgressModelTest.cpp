/*
 * Checks how a progress model turns a range and a position into a percentage and a filled
 * rectangle. Each case sets the range first, since a position is held to the range in force.
 * Expected rectangles read x, y, width, height and lie within the bar's inset.
 */
#include <gtest/gtest.h>

#include "skin/ProgressModel.h"

namespace {

using platform::ui::Rect;
using skin::CProgressModel;

// In the vertical case the inner area ends at y 201, so a fill of 100 starts at 201 - 100 = 101.
TEST(ProgressModel, HalfOfAThousandFillsTheLeftHalfInsideTheInset) {
    CProgressModel model;
    model.SetRange(0, 1000);
    model.SetPos(500);
    EXPECT_EQ(model.Percent(), 50);
    // 202 wide: 200 inside the one-pixel inset, 100 of them done.
    EXPECT_EQ(model.FilledPart(Rect{0, 0, 202, 20}, false, false), (Rect{1, 1, 100, 18}));
    // With a border the inset is two pixels.
    EXPECT_EQ(model.FilledPart(Rect{0, 0, 204, 20}, false, true), (Rect{2, 2, 100, 16}));
    // Vertical bars fill from the bottom.
    EXPECT_EQ(model.FilledPart(Rect{0, 0, 20, 202}, true, false), (Rect{1, 101, 18, 100}));
}

TEST(ProgressModel, PositionsStayInTheRangeAndStepsWrap) {
    struct Case {
        int lower, upper, step, start;
        bool stepIt;
        int expected;
    };
    const Case cases[] = {
        {0, 100, 10, 150, false, 100},                             // SetPos above upper stores upper
        {0, 100, 10, -5, false, 0},    {0, 100, 10, 99, true, 9},  // 109 wraps to 9
        {0, 100, 10, 90, true, 100},                               // reaching upper exactly does not wrap
        {10, 50, 15, 45, true, 20},                                // 60 - 50 + 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CProgressModel model;
        model.SetRange(c.lower, c.upper);
        model.SetStep(c.step);
        model.SetPos(c.start);
        if (c.stepIt) {
            model.StepIt();
        }
        EXPECT_EQ(model.Pos(), c.expected);
    }
}

TEST(ProgressModel, PercentCountsFromTheLowerEnd) {
    struct Case {
        int lower, upper, position, percent;
    };
    // The percentage is (position - lower) * 100 / span, rounded down: 0 in -50..50 gives 50, and
    // 1 of 3 gives 33.
    const Case cases[] = {{0, 100, 0, 0},      {0, 100, 100, 100}, {-50, 50, 0, 50},
                          {100, 200, 150, 50}, {0, 3, 1, 33},      {5, 5, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CProgressModel model;
        model.SetRange(c.lower, c.upper);
        model.SetPos(c.position);
        EXPECT_EQ(model.Percent(), c.percent);
    }
    // An empty range still has a span of 1, so a division by it is defined and (5 - 5) * 100 / 1
    // gives 0.
    CProgressModel empty;
    empty.SetRange(5, 5);
    EXPECT_EQ(empty.Span(), 1);
}

TEST(ProgressModel, AFullBarStopsOnePixelShortOfTheEdgeOnlyWhenItWouldPassIt) {
    CProgressModel model;
    model.SetRange(0, 100);
    model.SetPos(100);
    // The fill covers x 1 to 100, which leaves column 101 to the inset.
    EXPECT_EQ(model.FilledPart(Rect{0, 0, 102, 10}, false, false), (Rect{1, 1, 100, 8}));
    model.SetPos(0);
    EXPECT_TRUE(model.FilledPart(Rect{0, 0, 102, 10}, false, false).Empty());
}

}  // namespace
