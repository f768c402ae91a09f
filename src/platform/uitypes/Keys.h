#pragma once

namespace platform::ui {

// The keys the windows tell apart; every other key is kOther. The window layer translates the toolkit's
// key symbols into these before any window logic sees them.
enum class KeyCode {
    kOther,
    kReturn,
    kEscape,
    kSpace,
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kF7,
    kF8,
    kF9,
    kF10,
    kF11,
    kF12,
};

struct KeyEvent {
    KeyCode code = KeyCode::kOther;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool release = false;  // the key went up (controls only; windows see key presses)
};

inline bool IsFunctionKey(KeyCode code) {
    return code >= KeyCode::kF1 && code <= KeyCode::kF12;
}

}  // namespace platform::ui
