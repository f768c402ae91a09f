/*
 * Sorts key presses into three routes and turns right-button events into movie reports. KeyDown
 * settles Enter and Escape first, then keys that are not function keys, then function keys
 * according to the reporting switch and the tick of the last report, which KeyUp clears.
 */
#include "windows/GameInputFilter.h"

#include "embed/MovieCallProtocol.h"

namespace windows {

using platform::ui::KeyCode;

KeyDecision CGameInputFilter::KeyDown(const platform::ui::KeyEvent& key, uint32_t now) {
    KeyDecision decision;
    if (key.code == KeyCode::kReturn || key.code == KeyCode::kEscape) {
        // Not dialog keys here: Escape must not close the game.
        decision.route = KeyRoute::kToFocusedControl;
        return decision;
    }
    if (!platform::ui::IsFunctionKey(key.code)) {
        return decision;
    }
    if (!m_reporting) {
        decision.route = KeyRoute::kToFocusedControl;
        return decision;
    }
    // The unsigned difference stays right when the tick wraps: from 0xFFFFFFF0 to 0x100 it is 272,
    // so the key is reported. Exactly 200 ms is still too soon, and such a repeat leaves with
    // kOrdinary and index -1.
    if (static_cast<uint32_t>(now - m_lastFunctionKey) > kFunctionKeyIntervalMs) {
        m_lastFunctionKey = now;
        decision.route = KeyRoute::kReportToMovie;
        decision.functionKeyIndex = static_cast<int>(key.code) - static_cast<int>(KeyCode::kF1);
    }
    return decision;
}

std::optional<std::string> CGameInputFilter::RightButtonReport(bool down, platform::ui::Point root,
                                                               platform::ui::Point primaryOrigin) {
    return embed::BuildPointerReport(down ? embed::kReportRightButtonDown : embed::kReportRightButtonUp,
                                     root.x - primaryOrigin.x, root.y - primaryOrigin.y);
}

}  // namespace windows
