/*
 * Decides how the tray icon behaves and supplies its menu and tip text, leaving the actions
 * themselves to the caller. Each function depends on its arguments alone, so what has happened so
 * far, such as having waited for the icon, must be passed in.
 */
#include "windows/TrayDecision.h"

namespace windows {

TrayAction DecideTrayAction(int iconId, platform::ui::TrayMouse mouse) {
    if (iconId != kTrayIconId) {
        return TrayAction::kIgnore;
    }
    switch (mouse) {
        case platform::ui::TrayMouse::kLeftUp:
        case platform::ui::TrayMouse::kLeftDoubleClick:
            return TrayAction::kActivate;
        case platform::ui::TrayMouse::kOther:
            break;
    }
    return TrayAction::kNothing;
}

TrayPlacement DecideTrayPlacement(platform::ui::TrayStatus status, bool waited) {
    switch (status) {
        case platform::ui::TrayStatus::kShown:
            return TrayPlacement::kHide;
        case platform::ui::TrayStatus::kPending:
            // A pending icon counts as good enough at first; if it is still pending after the
            // wait, the fallback is chosen.
            return waited ? TrayPlacement::kFallBack : TrayPlacement::kHide;
        case platform::ui::TrayStatus::kUnavailable:
            break;
    }
    return TrayPlacement::kFallBack;
}

bool RemoveTrayIconAfterMenu(bool windowHidden, bool hotKeyRegistered) {
    // The icon stays only while the window is hidden and no hot key is registered.
    return !windowHidden || hotKeyRegistered;
}

std::vector<platform::ui::MenuItem> TrayMenu(const std::string& closeTitle) {
    return {{kTrayMenuClose, closeTitle}};
}

std::string TrayTip(const std::string& text) {
    constexpr size_t kMaxUnits = 127;
    size_t units = 0;
    size_t end = 0;
    while (end < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[end]);
        size_t length = 1;
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        const size_t needed = length == 4 ? 2 : 1;  // characters beyond the BMP take two units
        // Both tests come before the character is counted, so it is taken whole or not at all.
        // With 126 units used, a four-byte character needs two and would make 128, so the tip ends
        // at 126; a sequence cut off by the end of the text is dropped too.
        if (units + needed > kMaxUnits || end + length > text.size()) {
            break;
        }
        units += needed;
        end += length;
    }
    return text.substr(0, end);
}

}  // namespace windows
