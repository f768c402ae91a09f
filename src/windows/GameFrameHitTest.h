#pragma once

#include "platform/uitypes/Geometry.h"
#include "windows/GameLayout.h"

namespace windows {

// Where a point lies on the game window's frame, in the terms of the resize it starts.
enum class FrameHit {
    kClient,
    kLeft,
    kRight,
    kTop,  // never answered (the top is the title strip), but a valid resize edge
    kTopLeft,
    kTopRight,
    kBottom,
    kBottomLeft,
    kBottomRight,
};

// The frame part under screen point `point` of a window at `window` (screen coordinates). In normal
// state the corners win over the edges and every bound is inclusive; maximised and full-screen windows
// have no frame to resize by.
FrameHit HitTestFrame(const EdgeSizes& edges, DisplayState state, const platform::ui::Rect& window,
                      platform::ui::Point point);

// True when a left press on `hit` starts the window system's resize from that edge.
inline bool StartsResize(FrameHit hit) {
    return hit != FrameHit::kClient;
}

enum class FrameCursor { kArrow, kSizeHorizontal, kSizeVertical, kSizeFallingDiagonal, kSizeRisingDiagonal };

// The pointer shape over a frame part: falling diagonal for top-left and bottom-right, rising for
// top-right and bottom-left.
FrameCursor CursorForHit(FrameHit hit);

struct TrackSize {
    int width = 0;
    int height = 0;
    bool operator==(const TrackSize&) const = default;
};

// The smallest size the user may drag the window to: the configured minimum, but never more than the
// work area.
TrackSize MinimumTrackSize(int minGameWidth, int minGameHeight, const platform::ui::Rect& workArea);

// A proposed window rectangle during a resize, grown to the minimum track size: the left and top edges
// stay, the right and bottom ones move.
platform::ui::Rect ApplyMinimumTrack(const platform::ui::Rect& proposed, const TrackSize& minimum);

}  // namespace windows
