#pragma once

#include <string>
#include <vector>

#include "platform/uitypes/MenuItem.h"
#include "platform/uitypes/TrayTypes.h"

namespace windows {

// The tray icon of the launcher and of the game window: one icon id and one menu for both.
inline constexpr int kTrayIconId = 128;
inline constexpr int kTrayMenuClose = 2;  // the tray menu's one item; the same number as cancel
// How long a tray host has to show a freshly added icon before a window stops relying on it.
inline constexpr unsigned kTrayWaitMs = 3000;

// What a tray icon event asks a window to do.
enum class TrayAction {
    kIgnore,    // another icon's event: answered, nothing done
    kActivate,  // left click, double click or a tray host's activation: the launcher leaves the tray, the
                // game window shows or hides
    kNothing,   // any other mouse event
};
TrayAction DecideTrayAction(int iconId, platform::ui::TrayMouse mouse);

// Whether a window that goes to the tray (the launcher's hidden start, the game window's boss key) may
// hide, given what the tray says: only where the icon is shown or, until `waited` (kTrayWaitMs after the
// icon was added), where a tray host is there to show it. Otherwise it falls back to staying reachable
// (the launcher shows itself, the game window minimises), so no window is ever hidden beyond reach.
enum class TrayPlacement { kHide, kFallBack };
TrayPlacement DecideTrayPlacement(platform::ui::TrayStatus status, bool waited);

// After the game window's tray menu has closed the icon goes, unless the window is hidden and only the
// icon can bring it back (no global hot key).
bool RemoveTrayIconAfterMenu(bool windowHidden, bool hotKeyRegistered);

// The tray menu: the close item with the operator's text.
std::vector<platform::ui::MenuItem> TrayMenu(const std::string& closeTitle);

// The tip of the tray icon: the text cut to at most 127 UTF-16 units, never inside a character.
std::string TrayTip(const std::string& text);

}  // namespace windows
