#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/uitypes/Geometry.h"
#include "platform/uitypes/Keys.h"

namespace windows {

// Where a key pressed in the game window goes.
enum class KeyRoute {
    kToFocusedControl,  // past the window's own key handling, straight to the control with the focus
    kReportToMovie,     // a function key for the movie: send the report, the key is consumed
    kOrdinary,          // the window's ordinary key handling (for example Alt+F4 asks to close)
};

struct KeyDecision {
    KeyRoute route = KeyRoute::kOrdinary;
    int functionKeyIndex = -1;  // 0 for F1 … 11 for F12 when reported
};

// The game window's filter of keys before any control sees them, and of the right mouse button.
// Enter and Escape never close the window. Once the movie has switched function-key reporting on, a
// function key goes to the movie at most once per kFunctionKeyIntervalMs while it is held; releasing
// any key allows the next press at once.
class CGameInputFilter {
public:
    static constexpr uint32_t kFunctionKeyIntervalMs = 200;

    // Switched on by the movie; it stays on for the life of the window.
    void EnableFunctionKeyReports() { m_reporting = true; }
    bool ReportsFunctionKeys() const { return m_reporting; }

    // A key (or system key, such as Alt+F4) goes down at millisecond tick `now` (a 32-bit tick that
    // wraps; the interval is an unsigned difference).
    KeyDecision KeyDown(const platform::ui::KeyEvent& key, uint32_t now);
    // Any key goes up.
    void KeyUp() { m_lastFunctionKey = 0; }
    uint32_t LastFunctionKeyTime() const { return m_lastFunctionKey; }

    // A right button press (`down`) or release anywhere in the window, the movie included, at point
    // `root` of the whole desktop. The movie is told screen coordinates whose origin is the primary
    // monitor's top-left corner (`primaryOrigin` on the desktop), as a single-screen system has them. The
    // window always consumes the button, so the movie's own menu never opens; the answer is the report to
    // send, none when the point lies above the primary monitor's top.
    static std::optional<std::string> RightButtonReport(bool down, platform::ui::Point root,
                                                        platform::ui::Point primaryOrigin);

private:
    bool m_reporting = false;
    uint32_t m_lastFunctionKey = 0;
};

}  // namespace windows
