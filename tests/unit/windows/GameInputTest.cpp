/*
 * Checks how a game window sorts its input: key presses into routes, right button events into
 * invoke texts for the movie, and pointer moves over the title strip into window offsets. The key
 * filter and the drag object keep state between calls (the time of the last reported function key,
 * the grab point), so the rows of their step tables depend on the rows before them and must stay
 * in order. The right button report and the double-click check take all they need as arguments, so
 * their cases stand alone.
 */
#include <gtest/gtest.h>

#include "windows/GameInputFilter.h"
#include "windows/TitleDrag.h"

namespace {

using platform::ui::KeyCode;
using platform::ui::KeyEvent;
using platform::ui::Point;
using namespace windows;

// Until EnableFunctionKeyReports is called, F1 and Alt+F4 go to the focused control just as Return
// and Escape do. The last function key time must still be 0 at the end: none of these presses may
// start the 200 ms interval.
TEST(GameInputFilter, KeysBeforeReportingIsOn) {
    CGameInputFilter filter;
    struct Case {
        // The flags after the key code are Ctrl, Shift and Alt in that order, so the F4 row is
        // Alt+F4 and the last row holds Ctrl.
        KeyEvent key;
        KeyRoute route;
    };
    const Case cases[] = {
        {{KeyCode::kReturn}, KeyRoute::kToFocusedControl},
        {{KeyCode::kEscape}, KeyRoute::kToFocusedControl},  // never closes the game
        {{KeyCode::kF1}, KeyRoute::kToFocusedControl},
        {{KeyCode::kF4, false, false, true}, KeyRoute::kToFocusedControl},
        {{KeyCode::kSpace}, KeyRoute::kOrdinary},
        {{KeyCode::kOther, true}, KeyRoute::kOrdinary},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(filter.KeyDown(cases[i].key, 5000).route, cases[i].route);
    }
    EXPECT_EQ(filter.LastFunctionKeyTime(), 0u);
}

// The interval runs from the last reported press, not from the last press. F5 is reported at 10000
// and refused at 10100 and 10200; if a refusal restarted the interval, the press at 10201 would be
// only 1 ms late and be refused too. The interval is shared between keys: F12 at 10250 is refused
// because F5 was reported 49 ms before.
TEST(GameInputFilter, FunctionKeysGoToTheMovieAtMostEvery200Ms) {
    CGameInputFilter filter;
    filter.EnableFunctionKeyReports();
    struct Step {
        const char* label;
        KeyCode code;
        uint32_t now;
        bool keyUpFirst;
        KeyRoute route;
        // The function key counted from zero, so F5 gives 4 and F12 gives 11; -1 goes with a press
        // that is not reported.
        int index;
    };
    const Step steps[] = {
        {"first F5", KeyCode::kF5, 10000, false, KeyRoute::kReportToMovie, 4},
        {"repeat inside 200 ms", KeyCode::kF5, 10100, false, KeyRoute::kOrdinary, -1},
        {"exactly 200 ms", KeyCode::kF5, 10200, false, KeyRoute::kOrdinary, -1},
        {"201 ms", KeyCode::kF5, 10201, false, KeyRoute::kReportToMovie, 4},
        {"another key soon after", KeyCode::kF12, 10250, false, KeyRoute::kOrdinary, -1},
        {"released: at once again", KeyCode::kF12, 10260, true, KeyRoute::kReportToMovie, 11},
        {"Alt+F4 is reported", KeyCode::kF4, 20000, false, KeyRoute::kReportToMovie, 3},
        {"F1", KeyCode::kF1, 30000, false, KeyRoute::kReportToMovie, 0},
        {"Escape still passes", KeyCode::kEscape, 30001, false, KeyRoute::kToFocusedControl, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        // A release sets the remembered time back to 0, which is why F12 is reported at 10260,
        // only 59 ms after the F5 of 10201.
        if (s.keyUpFirst) {
            filter.KeyUp();
            EXPECT_EQ(filter.LastFunctionKeyTime(), 0u);
        }
        // Alt is set for F4 alone, so that row shows that Alt+F4 is reported like a bare function
        // key. Escape in the last row comes 1 ms after a reported F1 and still passes, as the
        // interval holds back function keys only.
        const KeyDecision d = filter.KeyDown({s.code, false, false, s.code == KeyCode::kF4}, s.now);
        EXPECT_EQ(d.route, s.route);
        EXPECT_EQ(d.functionKeyIndex, s.index);
    }
}

// The elapsed time has to be an unsigned 32-bit difference: 0x50 - 0xFFFFFFA0 wraps to 0xB0, which
// is 176, and 0x70 gives 0xD0, which is 208. Comparing the tick values directly would take the
// later press for the earlier one.
TEST(GameInputFilter, TheIntervalSurvivesTheTickWrapping) {
    CGameInputFilter filter;
    filter.EnableFunctionKeyReports();
    EXPECT_EQ(filter.KeyDown({KeyCode::kF2}, 0xFFFFFFA0u).route, KeyRoute::kReportToMovie);
    EXPECT_EQ(filter.KeyDown({KeyCode::kF2}, 0x00000050u).route, KeyRoute::kOrdinary);       // 176 ms later
    EXPECT_EQ(filter.KeyDown({KeyCode::kF2}, 0x00000070u).route, KeyRoute::kReportToMovie);  // 208 ms
}

// The arguments are 2 for a press or 3 for a release, then x and y. A negative x is still reported
// and so is y = 0, but a negative y gives no report for either event.
TEST(GameInputFilter, RightButtonIsReportedUnlessAboveTheScreen) {
    const auto down = CGameInputFilter::RightButtonReport(true, {640, 300}, {0, 0});
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(*down,
              "<invoke name=\"ClientCallJs\"><arguments><string>2</string><string>640</string>"
              "<string>300</string></arguments></invoke>");
    const auto up = CGameInputFilter::RightButtonReport(false, {-20, 0}, {0, 0});
    ASSERT_TRUE(up.has_value());
    EXPECT_NE(up->find("<string>3</string><string>-20</string><string>0</string>"), std::string::npos);
    EXPECT_EQ(CGameInputFilter::RightButtonReport(true, {640, -5}, {0, 0}), std::nullopt);
    EXPECT_EQ(CGameInputFilter::RightButtonReport(false, {640, -5}, {0, 0}), std::nullopt);
}

// Positions are sent relative to the primary corner: 1300 - 1280 = 20 and 250 - 200 = 50. The
// height test uses the relative y as well, so y = 150 is refused because 150 - 200 is negative,
// though the screen position itself is not.
TEST(GameInputFilter, RightButtonIsReportedFromThePrimaryMonitorsCorner) {
    // The primary monitor lies right of and below another one.
    const platform::ui::Point primary{1280, 200};
    const auto onPrimary = CGameInputFilter::RightButtonReport(true, {1300, 250}, primary);
    ASSERT_TRUE(onPrimary.has_value());
    EXPECT_NE(onPrimary->find("<string>2</string><string>20</string><string>50</string>"), std::string::npos);
    const auto leftOfIt = CGameInputFilter::RightButtonReport(false, {100, 600}, primary);
    ASSERT_TRUE(leftOfIt.has_value());
    EXPECT_NE(leftOfIt->find("<string>3</string><string>-1180</string><string>400</string>"),
              std::string::npos);
    EXPECT_EQ(CGameInputFilter::RightButtonReport(true, {1300, 150}, primary), std::nullopt);  // above it
}

// A move that does not drag can set the grab point: the hover sets it to (200, 10) and the Shift
// move to (260, 10). While dragging, the offset is measured from that point and not from the
// previous position, so (190, 12) after (230, 5) gives (-10, 2). A zero difference gives no offset
// at all.
TEST(TitleDrag, LeftButtonAloneDragsANormalWindowByTheStrip) {
    const PointerKeys left{true};
    PointerKeys leftShift{true};
    leftShift.shift = true;
    PointerKeys leftRight{true, true};
    CTitleDrag drag;
    struct Step {
        const char* label;
        Point point;
        PointerKeys keys;
        DisplayState state;
        std::optional<Point> offset;
    };
    const Step steps[] = {
        {"hover over the strip", {200, 10}, {}, DisplayState::kNormal, std::nullopt},
        {"left held: moves by the difference", {230, 5}, left, DisplayState::kNormal, Point{30, -5}},
        {"the grab point stays", {190, 12}, left, DisplayState::kNormal, Point{-10, 2}},
        {"on the grab point: no move", {200, 10}, left, DisplayState::kNormal, std::nullopt},
        {"with Shift: no drag", {260, 10}, leftShift, DisplayState::kNormal, std::nullopt},
        {"Shift moved the grab point", {270, 10}, left, DisplayState::kNormal, Point{10, 0}},
        {"two buttons: no drag", {300, 10}, leftRight, DisplayState::kNormal, std::nullopt},
        {"below the strip", {320, 28}, left, DisplayState::kNormal, std::nullopt},
        {"maximised", {10, 10}, left, DisplayState::kMaximised, std::nullopt},
        {"full screen", {20, 10}, left, DisplayState::kFullScreen, std::nullopt},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        // The strip is 28 high and rows count from 0, so y = 27 is its last row and the step at y
        // = 28 is already below it.
        EXPECT_EQ(drag.MouseMove(s.point, s.keys, s.state, 28), s.offset);
    }
}

// With the top at 100 and a height of 28, both bounds are excluded: 101 and 127 toggle, 100 and
// 128 do not. Full screen refuses even y = 110, well inside the strip.
TEST(TitleDrag, DoubleClickOnlyStrictlyInsideTheStrip) {
    struct Case {
        int y;
        bool fullScreen;
        bool toggles;
    };
    const Case cases[] = {{100, false, false}, {101, false, true}, {127, false, true},
                          {128, false, false}, {110, true, false}, {60, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(IsTitleStripDoubleClick(c.y, 100, 28, c.fullScreen), c.toggles);
    }
}

}  // namespace
