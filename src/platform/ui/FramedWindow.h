#pragma once

#include "platform/ui/TopWindow.h"

namespace platform::ui {

// Where a press on a window's own frame resizes it from.
enum class ResizeEdge { kLeft, kRight, kTop, kTopLeft, kTopRight, kBottom, kBottomLeft, kBottomRight };

enum class CursorShape { kArrow, kSizeHorizontal, kSizeVertical, kSizeFallingDiagonal, kSizeRisingDiagonal };

// The buttons and keys held during a pointer motion.
struct PointerState {
    bool left = false, middle = false, right = false, extra = false;
    bool shift = false, ctrl = false;
};

// A top-level window that draws its own frame and title: the user resizes it by the frame (the window
// system's resize, started by the window from its own hit test) and the window moves itself by its
// title. It can cover the whole screen, ask for the user's attention, and sees right button presses and
// releases anywhere in it (its controls and web views included) before they do, as well as key
// releases, pointer motion and double clicks on itself.
class CFramedWindow : public CTopWindow {
public:
    bool CreateFramedWindow(const WindowOptions& options);

    // The smallest size the user can resize the window to.
    void SetMinimumSize(int width, int height);
    // Moves and sizes the window at once.
    void Place(const Rect& bounds);

    void BeginResize(ResizeEdge edge, const MouseEvent& press);
    void SetCursorShape(CursorShape shape);
    // Covers the whole screen above every panel (the window manager's full-screen state) or leaves it.
    void SetFullScreen(bool fullScreen);
    // Marks the window as wanting the user's attention (the taskbar entry flashes or is highlighted).
    void SetUrgent(bool urgent);
    // The window's client area in screen coordinates (it has no decorations: its bounds).
    Rect ScreenBounds() const { return GetBounds(); }

protected:
    // Pointer motion over the window itself (not over its controls), in window and screen coordinates.
    virtual void OnPointerMotion(const MouseEvent& /*at*/, const PointerState& /*state*/) {}
    // A second press of the left button in quick succession on the window itself.
    virtual void OnDoubleClick(const MouseEvent& /*event*/) {}
    // A key went up anywhere in the window.
    virtual void OnKeyUp() {}
    // The right button went down or up anywhere in the window; true consumes it.
    virtual bool OnRightButton(bool /*down*/, const MouseEvent& /*event*/) { return false; }

private:
    static int OnMotionSignal(void* widget, void* event, CFramedWindow* self);
    static int OnPressSignal(void* widget, void* event, CFramedWindow* self);
    static int OnKeyReleaseSignal(void* widget, void* event, CFramedWindow* self);
    static void OnRightPressed(void* gesture, int presses, double x, double y, CFramedWindow* self);
    static void OnRightReleased(void* gesture, int presses, double x, double y, CFramedWindow* self);
    void ReportRight(void* gesture, bool down, double x, double y);

    void* m_rightGesture = nullptr;  // GtkGesture*
    int m_minWidth = 1;
    int m_minHeight = 1;
};

}  // namespace platform::ui
