#pragma once

#include "platform/uitypes/Geometry.h"
#include "windows/GameLayout.h"
#include "windows/TitleBarButtons.h"

namespace windows {

// The game window's display state and what each change of it asks of the window: where the window
// goes and which title-bar buttons show. Normal, maximised and full screen are layouts; minimised by
// the title bar's button and hidden in the tray are kept beside them. The window starts in no layout
// of its own: its initialisation maximises it.
class CGameDisplayState {
public:
    explicit CGameDisplayState(CTitleBarButtons buttons) : m_buttons(std::move(buttons)) {}

    DisplayState State() const;
    bool IsMaximised() const { return m_maximised; }
    bool IsFullScreen() const { return m_fullScreen; }
    // The logo goes with the title bar.
    bool IsLogoVisible() const { return !m_fullScreen; }
    CTitleBarButtons& Buttons() { return m_buttons; }
    const CTitleBarButtons& Buttons() const { return m_buttons; }

    // Covers the work area; the restore button replaces the maximise button. `current` is the window's
    // rectangle now: once the restore rectangle is known, a normal window remembers its place there.
    platform::ui::Rect Maximise(const platform::ui::Rect& current, const platform::ui::Rect& workArea);

    // Back to the remembered rectangle, or the first time to the minimum game size centred in the work
    // area (never above or left of it); the maximise button replaces the restore button.
    platform::ui::Rect Restore(const platform::ui::Rect& workArea, int minGameWidth, int minGameHeight);

    // Title-strip double click: Restore when maximised, else Maximise.
    platform::ui::Rect ToggleMaximise(const platform::ui::Rect& current, const platform::ui::Rect& workArea,
                                      int minGameWidth, int minGameHeight);

    // Remembers `current` to come back to, hides every button and the logo and answers `fullScreen`
    // (see FullScreenRect).
    platform::ui::Rect EnterFullScreen(const platform::ui::Rect& current,
                                       const platform::ui::Rect& fullScreen);

    // Leaving full screen: the window first goes back to `beforeFullScreen`, then to `final`, the
    // state it came from (Maximise or Restore). Every button shows again, type 13 included, before
    // that state picks between maximise and restore.
    struct LeaveFullScreenMoves {
        platform::ui::Rect beforeFullScreen;
        platform::ui::Rect final;
    };
    LeaveFullScreenMoves LeaveFullScreen(const platform::ui::Rect& workArea, int minGameWidth,
                                         int minGameHeight);

    // Minimised with the title bar's button. Only then may the movie start the attention timer.
    void MinimiseByButton() { m_minimisedByButton = true; }
    bool IsMinimisedByButton() const { return m_minimisedByButton; }
    bool MayStartAttentionTimer() const { return m_minimisedByButton; }

    // The window system restored the window: both the minimised-by-button and the hidden-in-tray
    // state end; the window stops the attention timer and the taskbar flashing.
    void SystemRestore();

    // The boss key: the window hides and the tray icon is added.
    void HideToTray() { m_hiddenInTray = true; }
    bool IsHiddenInTray() const { return m_hiddenInTray; }

    // The global hot key: brings a hidden window back (the tray icon stays), otherwise hides it to the
    // tray.
    enum class HotKeyAction { kShowWindow, kHideToTray };
    HotKeyAction OnHotKey();

    // A left click or double click on the tray icon: shows a hidden window, hides a shown one (the icon
    // is there already).
    enum class TrayClickAction { kShowWindow, kHideWindow };
    TrayClickAction OnTrayClick();

private:
    CTitleBarButtons m_buttons;
    bool m_maximised = false;
    bool m_fullScreen = false;
    bool m_minimisedByButton = false;
    bool m_hiddenInTray = false;
    bool m_restoreValid = false;
    platform::ui::Rect m_restore;
    platform::ui::Rect m_beforeFullScreen;
};

}  // namespace windows
