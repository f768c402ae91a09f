/*
 * Adds frame resizing, cursor shapes, full screen, urgency and extra input reporting to a GTK
 * top-level window. CreateFramedWindow has to succeed first, since it connects the signals; the
 * static handlers then turn GDK events into MouseEvent and PointerState values and hand them to
 * virtual methods that a subclass overrides. Motion, double clicks and key releases are only
 * observed and travel on, while a right press can be consumed. The setters skip their GTK calls
 * while there is no widget.
 */
#include "platform/ui/FramedWindow.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace platform::ui {

bool CFramedWindow::CreateFramedWindow(const WindowOptions& options) {
    if (!CreateWindow(options)) {
        return false;
    }
    GtkWidget* window = Widget();
    // GTK gives a non-resizable window equal minimum and maximum sizes, which would leave
    // BeginResize without effect.
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
    // GDK delivers an event only if the window's mask selects it; this adds to the bits already
    // set instead of replacing them.
    gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_RELEASE_MASK | GDK_KEY_RELEASE_MASK);
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(OnMotionSignal), this);
    g_signal_connect(window, "button-press-event", G_CALLBACK(OnPressSignal), this);
    g_signal_connect(window, "key-release-event", G_CALLBACK(OnKeyReleaseSignal), this);

    // The right button is seen in the capture phase of the window, before any control or web view.
    GtkGesture* right = gtk_gesture_multi_press_new(window);
    // Without this the gesture would answer to its default, the primary button.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(right), GDK_BUTTON_SECONDARY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(right), GTK_PHASE_CAPTURE);
    g_signal_connect(right, "pressed", G_CALLBACK(OnRightPressed), this);
    g_signal_connect(right, "released", G_CALLBACK(OnRightReleased), this);
    m_rightGesture = right;
    // The new gesture's reference belongs to this code, not to the widget. The swapped connection
    // passes the gesture as first argument, so g_object_unref drops that reference when the window
    // is destroyed.
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_object_unref), right);
    return true;
}

// Values below 1 become 1, because GTK reads -1 in a size request as "no request". Without a
// window the numbers are only stored, and a later Place applies them.
void CFramedWindow::SetMinimumSize(int width, int height) {
    m_minWidth = std::max(1, width);
    m_minHeight = std::max(1, height);
    if (GtkWidget* window = Widget()) {
        gtk_widget_set_size_request(window, m_minWidth, m_minHeight);
    }
}

void CFramedWindow::Place(const Rect& bounds) {
    Move(bounds.x, bounds.y);
    Resize(bounds.width, bounds.height);
    // Resize pins the size as the smallest one; the user may still make the window smaller.
    if (GtkWidget* window = Widget()) {
        gtk_widget_set_size_request(window, m_minWidth, m_minHeight);
    }
}

// Hands the drag over to the window manager, which needs the button, screen position and time of
// the press that started it. The table is indexed by ResizeEdge and must keep that enum's order:
// kTopLeft is 3 and picks GDK_WINDOW_EDGE_NORTH_WEST.
void CFramedWindow::BeginResize(ResizeEdge edge, const MouseEvent& press) {
    static const GdkWindowEdge kEdges[] = {GDK_WINDOW_EDGE_WEST,       GDK_WINDOW_EDGE_EAST,
                                           GDK_WINDOW_EDGE_NORTH,      GDK_WINDOW_EDGE_NORTH_WEST,
                                           GDK_WINDOW_EDGE_NORTH_EAST, GDK_WINDOW_EDGE_SOUTH,
                                           GDK_WINDOW_EDGE_SOUTH_WEST, GDK_WINDOW_EDGE_SOUTH_EAST};
    if (GtkWidget* window = Widget()) {
        gtk_window_begin_resize_drag(GTK_WINDOW(window), kEdges[static_cast<int>(edge)], press.button,
                                     press.rootX, press.rootY, press.time);
    }
}

// The names are CSS cursor names in the order of CursorShape, so kSizeFallingDiagonal, value 3,
// gives "nwse-resize". Before the widget is realized it has no GdkWindow, and the request is
// dropped, not remembered.
void CFramedWindow::SetCursorShape(CursorShape shape) {
    static const char* const kNames[] = {"default", "ew-resize", "ns-resize", "nwse-resize", "nesw-resize"};
    GtkWidget* window = Widget();
    GdkWindow* native = window != nullptr ? gtk_widget_get_window(window) : nullptr;
    if (native == nullptr) {
        return;
    }
    // A null cursor removes the window's own one and brings back the inherited arrow. The GDK
    // window keeps its own reference to a named cursor, so the local one is released below.
    GdkCursor* cursor =
        shape == CursorShape::kArrow
            ? nullptr
            : gdk_cursor_new_from_name(gdk_window_get_display(native), kNames[static_cast<int>(shape)]);
    gdk_window_set_cursor(native, cursor);
    if (cursor != nullptr) {
        g_object_unref(cursor);
    }
}

void CFramedWindow::SetFullScreen(bool fullScreen) {
    if (GtkWidget* window = Widget()) {
        if (fullScreen) {
            gtk_window_fullscreen(GTK_WINDOW(window));
        } else {
            gtk_window_unfullscreen(GTK_WINDOW(window));
        }
    }
}

void CFramedWindow::SetUrgent(bool urgent) {
    if (GtkWidget* window = Widget()) {
        gtk_window_set_urgency_hint(GTK_WINDOW(window), urgent ? TRUE : FALSE);
    }
}

// Button and modifier flags come from the event's state mask, which holds what was down at the
// time of the motion. Returning FALSE lets GTK go on handling the event.
int CFramedWindow::OnMotionSignal(void* /*widget*/, void* event, CFramedWindow* self) {
    const auto* motion = static_cast<GdkEventMotion*>(event);
    PointerState state;
    state.left = (motion->state & GDK_BUTTON1_MASK) != 0;
    state.middle = (motion->state & GDK_BUTTON2_MASK) != 0;
    state.right = (motion->state & GDK_BUTTON3_MASK) != 0;
    state.extra = (motion->state & (GDK_BUTTON4_MASK | GDK_BUTTON5_MASK)) != 0;
    state.shift = (motion->state & GDK_SHIFT_MASK) != 0;
    state.ctrl = (motion->state & GDK_CONTROL_MASK) != 0;
    MouseEvent at;
    // No button changes during a motion; the held ones are in the PointerState.
    at.button = 0;
    at.x = static_cast<int>(motion->x);
    at.y = static_cast<int>(motion->y);
    at.rootX = static_cast<int>(motion->x_root);
    at.rootY = static_cast<int>(motion->y_root);
    at.time = motion->time;
    self->OnPointerMotion(at, state);
    return FALSE;
}

int CFramedWindow::OnPressSignal(void* /*widget*/, void* event, CFramedWindow* self) {
    const auto* button = static_cast<GdkEventButton*>(event);
    // GDK sends the ordinary press events as well as this extra one, so single presses are ignored
    // here and only the double click is reported.
    if (button->type == GDK_2BUTTON_PRESS && button->button == GDK_BUTTON_PRIMARY) {
        MouseEvent press;
        press.button = 1;
        press.x = static_cast<int>(button->x);
        press.y = static_cast<int>(button->y);
        press.rootX = static_cast<int>(button->x_root);
        press.rootY = static_cast<int>(button->y_root);
        press.time = button->time;
        self->OnDoubleClick(press);
    }
    return FALSE;
}

int CFramedWindow::OnKeyReleaseSignal(void* /*widget*/, void* /*event*/, CFramedWindow* self) {
    self->OnKeyUp();
    return FALSE;
}

void CFramedWindow::OnRightPressed(void* gesture, int /*presses*/, double x, double y, CFramedWindow* self) {
    self->ReportRight(gesture, true, x, y);
}

void CFramedWindow::OnRightReleased(void* gesture, int /*presses*/, double x, double y, CFramedWindow* self) {
    self->ReportRight(gesture, false, x, y);
}

// Shared end of the two right-button handlers. The gesture supplies window coordinates only, so
// screen position and time are taken from the last GDK event of its current sequence.
void CFramedWindow::ReportRight(void* gesture, bool down, double x, double y) {
    auto* single = static_cast<GtkGestureSingle*>(gesture);
    MouseEvent event;
    event.button = 3;
    event.x = static_cast<int>(x);
    event.y = static_cast<int>(y);
    const GdkEvent* last =
        gtk_gesture_get_last_event(GTK_GESTURE(gesture), gtk_gesture_single_get_current_sequence(single));
    double rootX = 0;
    double rootY = 0;
    if (last != nullptr && gdk_event_get_root_coords(last, &rootX, &rootY)) {
        event.rootX = static_cast<int>(rootX);
        event.rootY = static_cast<int>(rootY);
    }
    event.time = last != nullptr ? gdk_event_get_time(last) : 0;
    const bool consumed = OnRightButton(down, event);
    // Claiming the sequence in the capture phase keeps the press from the controls below; denying
    // it lets them have it. This is settled at the press, so the result of OnRightButton for a
    // release is not used.
    if (down) {
        gtk_gesture_set_state(GTK_GESTURE(gesture),
                              consumed ? GTK_EVENT_SEQUENCE_CLAIMED : GTK_EVENT_SEQUENCE_DENIED);
    }
}

}  // namespace platform::ui
