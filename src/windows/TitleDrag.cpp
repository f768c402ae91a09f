#include "windows/TitleDrag.h"

namespace windows {

std::optional<platform::ui::Point> CTitleDrag::MouseMove(platform::ui::Point point, const PointerKeys& keys,
                                                         DisplayState state, int titleStripHeight) {
    // Shift or Ctrl with the left button is not a drag: the movie may use those for itself.
    const bool leftAlone =
        keys.left && !keys.right && !keys.middle && !keys.extra && !keys.shift && !keys.ctrl;
    if (leftAlone && state == DisplayState::kNormal && point.y < titleStripHeight && !(point == m_grab)) {
        return platform::ui::Point{point.x - m_grab.x, point.y - m_grab.y};
    }
    m_grab = point;
    return std::nullopt;
}

bool IsTitleStripDoubleClick(int screenY, int windowTop, int titleStripHeight, bool fullScreen) {
    return !fullScreen && screenY > windowTop && screenY < windowTop + titleStripHeight;
}

}  // namespace windows
