/*
 * Decides which part of the game window's frame a point touches, which cursor goes with it, and
 * how small the window may become. A FrameHit from HitTestFrame can be passed to CursorForHit, and
 * the size from MinimumTrackSize to ApplyMinimumTrack; none of them keeps state between calls.
 */
#include "windows/GameFrameHitTest.h"

#include <algorithm>

namespace windows {

FrameHit HitTestFrame(const EdgeSizes& e, DisplayState state, const platform::ui::Rect& window,
                      platform::ui::Point point) {
    if (state != DisplayState::kNormal) {
        return FrameHit::kClient;
    }
    const int left = window.x;
    const int top = window.y;
    const int right = window.Right();
    const int bottom = window.Bottom();
    const int x = point.x;
    const int y = point.y;
    // Corners are tested before the sides because their points can lie in the side bands too.
    // Bounds are inclusive: with left at 100 and W(1) equal to 5, x up to 105 counts.
    if (x <= left + e.W(1) && y <= top + e.H(1)) {
        return FrameHit::kTopLeft;
    }
    if (x >= right - e.W(3) && y <= top + e.H(3)) {
        return FrameHit::kTopRight;
    }
    if (x <= left + e.W(6) && y >= bottom - e.H(6)) {
        return FrameHit::kBottomLeft;
    }
    if (x >= right - e.W(8) && y >= bottom - e.H(8)) {
        return FrameHit::kBottomRight;
    }
    if (x <= left + e.W(4)) {
        return FrameHit::kLeft;
    }
    if (x >= right - e.W(5)) {
        return FrameHit::kRight;
    }
    if (y >= bottom - e.H(7)) {
        return FrameHit::kBottom;
    }
    return FrameHit::kClient;
}

FrameCursor CursorForHit(FrameHit hit) {
    switch (hit) {
        case FrameHit::kLeft:
        case FrameHit::kRight:
            return FrameCursor::kSizeHorizontal;
        case FrameHit::kTop:
        case FrameHit::kBottom:
            return FrameCursor::kSizeVertical;
        case FrameHit::kTopLeft:
        case FrameHit::kBottomRight:
            return FrameCursor::kSizeFallingDiagonal;
        case FrameHit::kTopRight:
        case FrameHit::kBottomLeft:
            return FrameCursor::kSizeRisingDiagonal;
        case FrameHit::kClient:
            break;
    }
    return FrameCursor::kArrow;
}

TrackSize MinimumTrackSize(int minGameWidth, int minGameHeight, const platform::ui::Rect& workArea) {
    // In a work area 800 wide, a minimum of 1000 becomes 800, so the window can still fit.
    return TrackSize{std::min(minGameWidth, workArea.width), std::min(minGameHeight, workArea.height)};
}

platform::ui::Rect ApplyMinimumTrack(const platform::ui::Rect& proposed, const TrackSize& minimum) {
    platform::ui::Rect rect = proposed;
    // Only the size grows while x and y stay: 500x700 against a minimum of 800x600 gives 800x700.
    rect.width = std::max(rect.width, minimum.width);
    rect.height = std::max(rect.height, minimum.height);
    return rect;
}

}  // namespace windows
