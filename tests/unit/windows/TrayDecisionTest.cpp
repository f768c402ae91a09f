/*
 * Checks the choices made around a tray icon: what a click does, whether a window may hide,
 * whether the icon goes when its menu closes, and how the menu and the tip are built. Each
 * function is tested as a plain mapping from arguments to result, so the cases do not depend on
 * one another.
 */
#include "windows/TrayDecision.h"

#include <gtest/gtest.h>

namespace windows {
namespace {

using platform::ui::TrayMouse;
using platform::ui::TrayStatus;

// An event with another icon's id is ignored, which differs from an event on the right icon that
// calls for nothing.
TEST(TrayDecision, ClicksOnTheIcon) {
    const struct {
        int iconId;
        TrayMouse mouse;
        TrayAction action;
    } cases[] = {
        {127, TrayMouse::kLeftUp, TrayAction::kIgnore},
        {kTrayIconId, TrayMouse::kLeftUp, TrayAction::kActivate},
        {kTrayIconId, TrayMouse::kLeftDoubleClick, TrayAction::kActivate},
        {kTrayIconId, TrayMouse::kOther, TrayAction::kNothing},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DecideTrayAction(cases[i].iconId, cases[i].mouse), cases[i].action);
    }
}

// A window hides to the tray only where the icon is shown, or a host is there and has not had its time.
TEST(TrayDecision, HidesOnlyWhereATrayShowsTheIcon) {
    const struct {
        TrayStatus status;
        bool waited;
        TrayPlacement placement;
    } cases[] = {
        {TrayStatus::kShown, false, TrayPlacement::kHide},
        {TrayStatus::kShown, true, TrayPlacement::kHide},
        {TrayStatus::kPending, false, TrayPlacement::kHide},
        {TrayStatus::kPending, true, TrayPlacement::kFallBack},
        {TrayStatus::kUnavailable, false, TrayPlacement::kFallBack},
        {TrayStatus::kUnavailable, true, TrayPlacement::kFallBack},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DecideTrayPlacement(cases[i].status, cases[i].waited), cases[i].placement);
    }
}

// The icon stays in one case of the four: first argument true and second false. In the others
// closing the menu removes it.
TEST(TrayDecision, MenuClosingKeepsTheOnlyWayBack) {
    EXPECT_TRUE(RemoveTrayIconAfterMenu(false, false));
    EXPECT_TRUE(RemoveTrayIconAfterMenu(false, true));
    EXPECT_TRUE(RemoveTrayIconAfterMenu(true, true));
    EXPECT_FALSE(RemoveTrayIconAfterMenu(true, false));
}

TEST(TrayDecision, MenuHasTheCloseItem) {
    const std::vector<platform::ui::MenuItem> menu = TrayMenu("Quit");
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].id, kTrayMenuClose);
    EXPECT_EQ(menu[0].text, "Quit");
}

// The limit counts UTF-16 units, not bytes: 127 characters of one unit each take 381 bytes here.
// In the last case 126 + 2 units would make 128, so the whole character is left out.
TEST(TrayDecision, TipKeepsAtMost127Utf16Units) {
    EXPECT_EQ(TrayTip("Demo"), "Demo");
    EXPECT_EQ(TrayTip(std::string(200, 'a')), std::string(127, 'a'));
    std::string chinese;
    for (int i = 0; i < 130; ++i) {
        chinese += "\xe6\xb8\xb8";  // one unit each
    }
    EXPECT_EQ(TrayTip(chinese).size(), 127u * 3);
    // A character outside the basic plane takes two units and is not split.
    const std::string tip = TrayTip(std::string(126, 'a') + "\xf0\x9f\x8e\xae");
    EXPECT_EQ(tip, std::string(126, 'a'));
}

}  // namespace
}  // namespace windows
