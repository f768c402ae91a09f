/*
 * Works out rectangles and button visibility for the game window's layout changes, and leaves
 * moving, showing and hiding the window to the caller. Maximise, Restore and the full-screen pair
 * share one remembered rectangle, which stays invalid until the first Restore or the first full
 * screen entered from the normal layout. The tray and minimise flags are kept apart from the
 * layout.
 */
#include "windows/GameDisplayState.h"

#include <algorithm>

namespace windows {

using platform::ui::Rect;

DisplayState CGameDisplayState::State() const {
    // m_maximised keeps its value during full screen, so full screen has to be tested first.
    if (m_fullScreen) {
        return DisplayState::kFullScreen;
    }
    return m_maximised ? DisplayState::kMaximised : DisplayState::kNormal;
}

Rect CGameDisplayState::Maximise(const Rect& current, const Rect& workArea) {
    // A window that is already maximised must not store its rectangle, or Restore would bring back
    // the maximised size.
    if (m_restoreValid && !m_maximised) {
        m_restore = current;
    }
    m_maximised = true;
    m_buttons.Show(kButtonRestore);
    m_buttons.Hide(kButtonMaximise);
    return workArea;
}

Rect CGameDisplayState::Restore(const Rect& workArea, int minGameWidth, int minGameHeight) {
    m_maximised = false;
    if (!m_restoreValid) {
        // A work area 1920 wide at x 0 and a minimum of 1000 give x = 460; in an area 800 wide the
        // offset of -100 is raised to 0.
        const int x = workArea.x + std::max(0, (workArea.width - minGameWidth) / 2);
        const int y = workArea.y + std::max(0, (workArea.height - minGameHeight) / 2);
        m_restore = Rect{x, y, minGameWidth, minGameHeight};
        m_restoreValid = true;
    }
    m_buttons.Hide(kButtonRestore);
    m_buttons.Show(kButtonMaximise);
    return m_restore;
}

Rect CGameDisplayState::ToggleMaximise(const Rect& current, const Rect& workArea, int minGameWidth,
                                       int minGameHeight) {
    return m_maximised ? Restore(workArea, minGameWidth, minGameHeight) : Maximise(current, workArea);
}

Rect CGameDisplayState::EnterFullScreen(const Rect& current, const Rect& fullScreen) {
    m_beforeFullScreen = current;
    if (!m_maximised) {
        m_restore = current;
        m_restoreValid = true;
    }
    m_buttons.HideAll();
    m_fullScreen = true;
    return fullScreen;
}

CGameDisplayState::LeaveFullScreenMoves CGameDisplayState::LeaveFullScreen(const Rect& workArea,
                                                                           int minGameWidth,
                                                                           int minGameHeight) {
    m_buttons.ShowAll();
    m_fullScreen = false;
    LeaveFullScreenMoves moves;
    moves.beforeFullScreen = m_beforeFullScreen;
    // Maximise runs here with m_maximised still set, so it leaves the remembered rectangle alone
    // for a later Restore.
    moves.final =
        m_maximised ? Maximise(m_beforeFullScreen, workArea) : Restore(workArea, minGameWidth, minGameHeight);
    return moves;
}

void CGameDisplayState::SystemRestore() {
    m_minimisedByButton = false;
    m_hiddenInTray = false;
}

CGameDisplayState::HotKeyAction CGameDisplayState::OnHotKey() {
    if (m_hiddenInTray) {
        m_hiddenInTray = false;
        return HotKeyAction::kShowWindow;
    }
    HideToTray();
    return HotKeyAction::kHideToTray;
}

CGameDisplayState::TrayClickAction CGameDisplayState::OnTrayClick() {
    // The flag flips first, so the answer below describes the new state.
    m_hiddenInTray = !m_hiddenInTray;
    return m_hiddenInTray ? TrayClickAction::kHideWindow : TrayClickAction::kShowWindow;
}

}  // namespace windows
