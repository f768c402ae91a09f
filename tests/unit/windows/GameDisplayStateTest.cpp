/*
 * Checks the game window's display logic without a window: each call is given the current
 * rectangle and the areas available, and returns where the window should go or what the caller
 * should do. The state object remembers the normal place, the state before full screen, and
 * whether the window is minimised or hidden in the tray. The title bar buttons follow the display
 * state, so many tests compare rectangles and button visibility side by side.
 */
#include <gtest/gtest.h>

#include "windows/GameDisplayState.h"

namespace {

using platform::ui::Rect;
using namespace windows;

// The work area is 24 pixels shorter than the screen, so a maximised result cannot be mistaken for
// a full screen one.
const Rect kWork{0, 0, 1280, 1000};
const Rect kScreen{0, 0, 1280, 1024};

// Buttons: link, maximise, restore, hidden link, close, a second maximise.
CGameDisplayState MakeState() {
    // The order fixes the indexes used in the expected lists: 1 is maximise, 2 restore, 3 the
    // hidden link, and 5 a second maximise button that lookups by type do not reach.
    return CGameDisplayState(CTitleBarButtons(
        {kButtonLink, kButtonMaximise, kButtonRestore, kButtonHiddenLink, kButtonClose, kButtonMaximise}));
}

// One flag per button in title bar order, so a whole row can be compared at once.
std::vector<bool> Visible(const CGameDisplayState& state) {
    std::vector<bool> visible;
    for (size_t i = 0; i < state.Buttons().Count(); ++i) {
        visible.push_back(state.Buttons().IsVisible(i));
    }
    return visible;
}

TEST(TitleBarButtons, TypeThirteenStartsHiddenAndTypesActOnTheirFirstButton) {
    CTitleBarButtons buttons({kButtonMaximise, kButtonHiddenLink, kButtonMaximise});
    // The lookup gives the index of the first match, and nullopt where no button has the type.
    EXPECT_EQ(buttons.FindButtonByType(kButtonMaximise), 0u);
    EXPECT_EQ(buttons.FindButtonByType(kButtonRestore), std::nullopt);
    EXPECT_TRUE(buttons.IsVisible(0));
    EXPECT_FALSE(buttons.IsVisible(1));
    buttons.Hide(kButtonMaximise);
    EXPECT_FALSE(buttons.IsVisible(0));
    EXPECT_TRUE(buttons.IsVisible(2));
    buttons.Show(kButtonHiddenLink);
    EXPECT_TRUE(buttons.IsVisible(1));
    buttons.Hide(kButtonRestore);  // none: nothing changes
    buttons.HideAll();
    EXPECT_FALSE(buttons.IsVisible(2));
    buttons.ShowAll();
    EXPECT_TRUE(buttons.IsVisible(0) && buttons.IsVisible(1) && buttons.IsVisible(2));
}

TEST(GameDisplayState, StartsMaximisedThenRestoresToTheCentredMinimumSize) {
    // The first maximise does not remember the rectangle it is given, so 10,10 never comes back.
    // Centring 800 x 600 in 1280 x 1000 gives x = (1280 - 800) / 2 = 240 and y = (1000 - 600) / 2
    // = 200.
    CGameDisplayState state = MakeState();
    EXPECT_EQ(state.Maximise({10, 10, 500, 400}, kWork), kWork);
    EXPECT_EQ(state.State(), DisplayState::kMaximised);
    // Maximised swaps button 1 for button 2. The second maximise button at index 5 stays visible
    // in both states.
    EXPECT_EQ(Visible(state), (std::vector<bool>{true, false, true, false, true, true}));

    // The first restore has no remembered place: the minimum size centred in the work area.
    EXPECT_EQ(state.Restore(kWork, 800, 600), (Rect{240, 200, 800, 600}));
    EXPECT_EQ(state.State(), DisplayState::kNormal);
    EXPECT_EQ(Visible(state), (std::vector<bool>{true, true, false, false, true, true}));

    // The user moved the window; maximising remembers where it was, restoring goes back there.
    EXPECT_EQ(state.Maximise({300, 120, 900, 640}, kWork), kWork);
    EXPECT_EQ(state.Restore(kWork, 800, 600), (Rect{300, 120, 900, 640}));
}

TEST(GameDisplayState, RestoreNeverStartsAboveOrLeftOfASmallWorkArea) {
    CGameDisplayState state = MakeState();
    state.Maximise({}, {50, 30, 700, 500});
    // Plain centring would give x = 50 + (700 - 800) / 2 = 0 and y = 30 + (500 - 600) / 2 = -20.
    // Both are held at the area's own corner, while the size stays at the minimum even though it
    // sticks out.
    EXPECT_EQ(state.Restore({50, 30, 700, 500}, 800, 600), (Rect{50, 30, 800, 600}));
}

TEST(GameDisplayState, MaximisingAMaximisedWindowKeepsTheRememberedPlace) {
    CGameDisplayState state = MakeState();
    // This first round only uses up the maximise that remembers nothing; the next one stores the
    // place.
    state.Maximise({}, kWork);
    state.Restore(kWork, 800, 600);
    state.Maximise({300, 120, 900, 640}, kWork);
    state.Maximise(kWork, kWork);  // already maximised: the work area is not a place to restore to
    EXPECT_EQ(state.Restore(kWork, 800, 600), (Rect{300, 120, 900, 640}));
}

TEST(GameDisplayState, FullScreenReturnsToTheStateItCameFrom) {
    struct Case {
        const char* label;
        bool fromMaximised;
        Rect before;
        Rect final;
        std::vector<bool> visibleAfter;
    };
    const Case cases[] = {
        {"from maximised", true, kWork, kWork, {true, false, true, true, true, true}},
        {"from normal",
         false,
         {300, 120, 900, 640},
         {300, 120, 900, 640},
         {true, true, false, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CGameDisplayState state = MakeState();
        state.Maximise({}, kWork);
        // Ends in the normal state with 300,120 as the remembered place, which takes a second
        // maximise and restore.
        if (!c.fromMaximised) {
            state.Restore(kWork, 800, 600);
            state.Maximise({300, 120, 900, 640}, kWork);
            state.Restore(kWork, 800, 600);
        }
        EXPECT_EQ(state.EnterFullScreen(c.before, kScreen), kScreen);
        EXPECT_EQ(state.State(), DisplayState::kFullScreen);
        EXPECT_FALSE(state.IsLogoVisible());
        // Round brackets matter: they ask for six false values, where braces would be read as a
        // list of the values themselves.
        EXPECT_EQ(Visible(state), std::vector<bool>(6, false));

        // Leaving gives two rectangles: the one held before full screen and the one to end at. In
        // both rows they are equal.
        const auto moves = state.LeaveFullScreen(kWork, 800, 600);
        EXPECT_EQ(moves.beforeFullScreen, c.before);
        EXPECT_EQ(moves.final, c.final);
        EXPECT_EQ(state.IsMaximised(), c.fromMaximised);
        EXPECT_TRUE(state.IsLogoVisible());
        // Every button shows again, the type-13 button that never had an address included; then the
        // state picks between maximise and restore.
        EXPECT_EQ(Visible(state), c.visibleAfter);
    }
}

TEST(GameDisplayState, FullScreenFromTheFirstNormalPlaceRemembersIt) {
    CGameDisplayState state = MakeState();
    state.Maximise({}, kWork);
    state.Restore(kWork, 800, 600);
    // Moved by dragging (no maximise in between), then full screen.
    state.EnterFullScreen({20, 30, 820, 630}, kScreen);
    // The place comes from the rectangle handed to EnterFullScreen. Had it been lost, the result
    // would be the centred 240,200 again.
    EXPECT_EQ(state.LeaveFullScreen(kWork, 800, 600).final, (Rect{20, 30, 820, 630}));
    EXPECT_EQ(state.State(), DisplayState::kNormal);
}

TEST(GameDisplayState, DoubleClickTogglesMaximise) {
    CGameDisplayState state = MakeState();
    state.Maximise({}, kWork);
    // The first argument is where the window is now. Nothing has been remembered yet, so the first
    // toggle lands on the centred minimum size.
    EXPECT_EQ(state.ToggleMaximise(kWork, kWork, 800, 600), (Rect{240, 200, 800, 600}));
    EXPECT_FALSE(state.IsMaximised());
    EXPECT_EQ(state.ToggleMaximise({240, 200, 800, 600}, kWork, 800, 600), kWork);
    EXPECT_TRUE(state.IsMaximised());
}

TEST(GameDisplayState, AttentionOnlyWhileMinimisedByTheButton) {
    CGameDisplayState state = MakeState();
    EXPECT_FALSE(state.MayStartAttentionTimer());
    state.MinimiseByButton();
    EXPECT_TRUE(state.MayStartAttentionTimer());
    // A restore by the window system clears the mark set by the button, and with it the permission
    // to start the timer.
    state.SystemRestore();
    EXPECT_FALSE(state.MayStartAttentionTimer());
    EXPECT_FALSE(state.IsMinimisedByButton());
}

TEST(GameDisplayState, HotKeyAndTrayClicksToggleTheTray) {
    CGameDisplayState state = MakeState();
    using Hot = CGameDisplayState::HotKeyAction;
    using Tray = CGameDisplayState::TrayClickAction;
    // Each call flips the hidden flag and tells the caller which action goes with it, so repeated
    // calls alternate. Hot key and tray click share that one flag.
    EXPECT_EQ(state.OnHotKey(), Hot::kHideToTray);
    EXPECT_TRUE(state.IsHiddenInTray());
    EXPECT_EQ(state.OnHotKey(), Hot::kShowWindow);
    EXPECT_FALSE(state.IsHiddenInTray());
    EXPECT_EQ(state.OnTrayClick(), Tray::kHideWindow);
    EXPECT_EQ(state.OnTrayClick(), Tray::kShowWindow);
    state.HideToTray();
    state.SystemRestore();  // the window system brought it back
    EXPECT_FALSE(state.IsHiddenInTray());
    // Had SystemRestore left the flag set, this press would ask to show a window that is already
    // on screen.
    EXPECT_EQ(state.OnHotKey(), Hot::kHideToTray);
}

}  // namespace
