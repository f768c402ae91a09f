#pragma once

#include "platform/uitypes/Geometry.h"

namespace platform::ui {

class CImage;

// What the program asks of the window toolkit as a whole rather than of one window: start-up, the
// screen, the pointer, the event queue.

// Prepares the window toolkit; false when there is no display to show windows on.
// Prefers the X11 backend whenever an X display can be opened.
bool InitToolkit(int* argc, char*** argv);
// Whether the windows run on native Wayland, where a program cannot place its windows or grab keys.
bool IsNativeWayland();
// The primary screen, panels included.
Rect GetScreenArea();
// The work area of the primary monitor (the screen less panels).
Rect GetWorkArea();
// Whether the screen blends per-pixel transparency (a compositor runs).
bool IsScreenComposited();
// The icon every window of the program shows in window lists and task bars.
void SetDefaultWindowIcon(const CImage& icon);
// Runs pending window events without blocking.
void ProcessPendingEvents();
// The pointer position on the screen.
Point GetPointerPosition();

}  // namespace platform::ui
