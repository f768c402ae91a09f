#pragma once

#include <optional>

#include "platform/uitypes/Geometry.h"
#include "windows/GameLayout.h"

namespace windows {

// Buttons and modifier keys held during a pointer motion.
struct PointerKeys {
    bool left = false;
    bool right = false;
    bool middle = false;
    bool extra = false;  // the side buttons
    bool shift = false;
    bool ctrl = false;
};

// Moving the game window by its title strip. The grab point stays where the left button went down, so
// the pointer keeps its place on the strip while the window follows it.
class CTitleDrag {
public:
    // A pointer motion to client point `point`. Answers the offset to move the window by when the left
    // button alone is held over the title strip of a normal window and the pointer has left the grab
    // point; otherwise the point becomes the grab point and the motion gets the default handling.
    std::optional<platform::ui::Point> MouseMove(platform::ui::Point point, const PointerKeys& keys,
                                                 DisplayState state, int titleStripHeight);

    platform::ui::Point GrabPoint() const { return m_grab; }

private:
    platform::ui::Point m_grab;
};

// True for a left double click at screen height `screenY` that toggles maximise: not in full screen,
// and strictly inside the title strip of the window whose (normal) top is `windowTop`.
bool IsTitleStripDoubleClick(int screenY, int windowTop, int titleStripHeight, bool fullScreen);

}  // namespace windows
