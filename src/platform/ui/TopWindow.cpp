/*
 * Wraps a borderless GTK 3 window, or a surface laid inside another such window, behind one class
 * whose virtual hooks receive paints, keys, presses, moves and close requests. CreateWindow must
 * come first: it builds the widgets and connects static signal handlers, which translate GTK
 * events and call the hooks on the object passed as user data. Position and size live in m_bounds,
 * written both by the program's calls and by configure events, and compared so that a hook runs on
 * a change only. What can be seen and clicked is computed in ApplyShape from the picture, the
 * controls, the painted areas and the visible overlays; an overlay passes that work to its host.
 * Modal runs nest a GLib main loop, which EndModal stops.
 */
#include "platform/ui/TopWindow.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "base/Log.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/Region.h"
#include "platform/ui/Toolkit.h"

namespace platform::ui {

namespace {

// Keys without a case of their own, letters and digits included, come out as kOther. Both Enter
// keys give the same code, so handlers need not tell the keypad apart.
KeyCode TranslateKey(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            return KeyCode::kReturn;
        case GDK_KEY_Escape:
            return KeyCode::kEscape;
        case GDK_KEY_space:
            return KeyCode::kSpace;
        default:
            break;
    }
    // GDK numbers F1 to F12 consecutively, and KeyCode has to do the same from kF1 on: F5 is
    // GDK_KEY_F1 + 4 and becomes kF1 + 4.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::kF1) + static_cast<int>(keyval - GDK_KEY_F1));
    }
    return KeyCode::kOther;
}

// Without a compositor, pixels below this alpha are cut away rather than drawn dark.
constexpr int kSolidAlpha = 127;

// The surface controls are placed on: a fixed container that asks for no room of its own. A plain one
// asks for the extent of its children, so a window could never be made smaller than where its controls
// lie at the moment (or than a control placed beyond its edge); the window's own size decides instead.
struct ControlSurface {
    // GObject treats a pointer to the instance as a pointer to its parent type, so the parent has
    // to be the first member; the class structure below follows the same rule.
    GtkFixed parent;
};
struct ControlSurfaceClass {
    GtkFixedClass parentClass;
};
// The macro defines control_surface_get_type and expects functions named control_surface_init and
// control_surface_class_init, so those names cannot be changed on their own.
G_DEFINE_TYPE(ControlSurface, control_surface, GTK_TYPE_FIXED)

void AskForNoRoom(GtkWidget* /*widget*/, gint* minimum, gint* natural) {
    *minimum = 1;
    *natural = 1;
}

// Replaces the size questions GtkFixed would answer from its children. An explicit size request
// still counts, because GTK takes the larger of the two: a surface with a request of 300 by 200
// gets that, not 1 by 1.
void control_surface_class_init(ControlSurfaceClass* cls) {
    GTK_WIDGET_CLASS(cls)->get_preferred_width = AskForNoRoom;
    GTK_WIDGET_CLASS(cls)->get_preferred_height = AskForNoRoom;
}

void control_surface_init(ControlSurface* /*surface*/) {}

}  // namespace

CTopWindow::CTopWindow() = default;

// Controls are detached while their container widget still exists, and the window is destroyed
// after that. The derived part of the object is already gone here, so virtual hooks called on this
// object during the teardown run in this class's own version.
CTopWindow::~CTopWindow() {
    for (CControl* control : m_controls) {
        control->DetachFromParent();
    }
    m_controls.clear();
    DestroyWindow();
    // DestroyWindow leaves the picture's regions in place, so they outlive the widgets and are
    // freed here or when SetPicture replaces them.
    for (cairo_region_t* region : {m_pictureRegion, m_pictureSolidRegion}) {
        if (region != nullptr) {
            cairo_region_destroy(region);
        }
    }
}

// A second call on a created window answers true and ignores its options. On success the window is
// realized but still hidden; Show makes it visible.
bool CTopWindow::CreateWindow(const WindowOptions& options) {
    if (m_window != nullptr) {
        return true;
    }
    if (options.overlayOf != nullptr) {
        return CreateOverlay(options);
    }
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (m_window == nullptr) {
        return false;
    }
    m_transparent = options.transparent;
    m_bounds = options.bounds;
    m_title = options.title;
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, FALSE);
    // Keeps GTK from painting the theme's background, which would cover the see-through pixels;
    // OnDrawSignal fills the background instead.
    gtk_widget_set_app_paintable(m_window, TRUE);
    if (options.transparent) {
        // The visual has to be chosen before the window is realized. Without one that has an alpha
        // channel the window keeps the default visual.
        GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(m_window));
        if (visual != nullptr) {
            gtk_widget_set_visual(m_window, visual);
        }
    }
    if (!options.taskbarEntry) {
        gtk_window_set_skip_taskbar_hint(window, TRUE);
        gtk_window_set_skip_pager_hint(window, TRUE);
    }
    // A window that is not resizable follows its size request, so the request carries the size and
    // has to be kept up to date by Resize. GTK wants window sizes above zero, hence the lower
    // bound of 1; m_bounds keeps the value as given.
    gtk_widget_set_size_request(m_window, std::max(1, m_bounds.width), std::max(1, m_bounds.height));
    gtk_window_set_default_size(window, std::max(1, m_bounds.width), std::max(1, m_bounds.height));
    gtk_window_move(window, m_bounds.x, m_bounds.y);

    m_fixed = GTK_WIDGET(g_object_new(control_surface_get_type(), nullptr));
    gtk_container_add(GTK_CONTAINER(m_window), m_fixed);
    gtk_widget_show(m_fixed);

    gtk_widget_add_events(m_window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                        GDK_BUTTON1_MOTION_MASK | GDK_KEY_PRESS_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(m_window, "draw", G_CALLBACK(OnDrawSignal), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(OnKeySignal), this);
    g_signal_connect(m_window, "button-press-event", G_CALLBACK(OnButtonSignal), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(OnConfigureSignal), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDeleteSignal), this);
    g_signal_connect(m_window, "realize", G_CALLBACK(OnRealizeSignal), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(OnWindowStateSignal), this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(OnFocusInSignal), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(OnDestroySignal), this);
    // Creates the native window without showing it. This comes after the signals are connected, so
    // that OnRealizeSignal gets to set the first shape.
    gtk_widget_realize(m_window);
    return true;
}

// Fails, leaving this object without a window, when the host has not been created or is itself an
// overlay: overlays go one level deep only. The new surface stays hidden until Show.
bool CTopWindow::CreateOverlay(const WindowOptions& options) {
    CTopWindow* host = options.overlayOf;
    if (host->m_fixed == nullptr || host->m_host != nullptr) {
        return false;
    }
    m_host = host;
    m_host->m_overlays.push_back(this);
    m_transparent = true;
    // The position is the host's, as the overlay starts at the host's origin; the widget's size
    // comes from the options below.
    m_bounds = host->GetBounds();
    m_title = options.title;
    // The overlay's surface has no native window of its own: it draws into the host's and covers it
    // whole, so its controls sit at the same coordinates as on the host.
    m_window = GTK_WIDGET(g_object_new(control_surface_get_type(), nullptr));
    // An overlay has no separate container: the same surface is drawn on and holds the controls.
    // Since m_window is then no GtkWindow, calls that need one go through Widget() or are skipped
    // when m_host is set.
    m_fixed = m_window;
    // GtkFixed gives a child the size it asks for, and this surface asks for 1 by 1 by itself, so
    // the request alone decides how far the overlay reaches.
    gtk_widget_set_size_request(m_window, std::max(1, options.bounds.width),
                                std::max(1, options.bounds.height));
    gtk_fixed_put(GTK_FIXED(host->m_fixed), m_window, 0, 0);
    g_signal_connect(m_window, "draw", G_CALLBACK(OnOverlayDrawSignal), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(OnDestroySignal), this);
    return true;
}

int CTopWindow::OnOverlayDrawSignal(GtkWidget* /*widget*/, cairo_t* cr, CTopWindow* self) {
    // The host has drawn its background already; the overlay only adds what it paints itself.
    Canvas canvas(cr);
    self->OnPaint(canvas);
    return FALSE;  // the controls are drawn next
}

// Can be called repeatedly and on a window that was never created. A modal run is ended first,
// with cancel, because EndModal hides the window and for that needs the widget still in place.
void CTopWindow::DestroyWindow() {
    if (m_loop != nullptr) {
        EndModal(kResultCancel);
    }
    if (m_filterGesture != nullptr) {
        // The gesture was created with a reference owned by this object, so it is released here.
        // Clearing the pointer lets EnableMouseFilter work again after a new CreateWindow.
        g_signal_handlers_disconnect_by_data(m_filterGesture, this);
        g_object_unref(m_filterGesture);
        m_filterGesture = nullptr;
    }
    if (m_host != nullptr) {
        std::erase(m_host->m_overlays, this);
    }
    // Cutting the link keeps overlays from calling into a host that is gone. Their own widget
    // pointers are cleared by OnDestroySignal when GTK destroys the children of this window.
    for (CTopWindow* overlay : m_overlays) {
        // The overlay's surface goes with this window's widgets.
        overlay->m_host = nullptr;
    }
    m_overlays.clear();
    if (m_window != nullptr) {
        GtkWidget* window = m_window;
        // With the handlers disconnected and the members cleared beforehand, nothing that GTK
        // emits during the destruction reaches this object, and methods called meanwhile find no
        // window.
        g_signal_handlers_disconnect_by_data(window, this);
        m_window = nullptr;
        m_fixed = nullptr;
        gtk_widget_destroy(window);
    }
    // The host is reshaped last, when this overlay is off its list, so the areas the overlay
    // showed no longer count as part of the host.
    if (m_host != nullptr) {
        CTopWindow* host = m_host;
        m_host = nullptr;
        host->ApplyShape();
    }
}

void CTopWindow::OnDestroySignal(GtkWidget* /*widget*/, CTopWindow* self) {
    // Destroyed by the toolkit (not through DestroyWindow): forget the widgets.
    self->m_window = nullptr;
    // With both pointers null, the methods that check m_window do nothing, and CreateWindow can
    // build the window anew.
    self->m_fixed = nullptr;
}

// The title is remembered in each case but reaches GTK only for a native window; an overlay has no
// title bar or list entry to show it in.
void CTopWindow::SetTitle(const std::string& title) {
    m_title = title;
    if (m_window != nullptr && m_host == nullptr) {
        gtk_window_set_title(GTK_WINDOW(m_window), title.c_str());
    }
}

std::string CTopWindow::GetTitle() const {
    return m_title;
}

// m_bounds is updated before OnMoved runs. When the configure event later reports the same
// position, OnConfigureSignal sees no difference, so one move gives one call; a position altered
// by the window manager gives a second one.
void CTopWindow::Move(int x, int y) {
    if (m_window == nullptr) {
        return;
    }
    const bool moved = x != m_bounds.x || y != m_bounds.y;
    m_bounds.x = x;
    m_bounds.y = y;
    if (m_host != nullptr) {
        return;  // an overlay is where its host is
    }
    gtk_window_move(GTK_WINDOW(m_window), x, y);
    if (moved) {
        OnMoved(x, y);
    }
}

// Unlike Move, this acts on an overlay too, through its size request. Resize(0, 40) asks GTK for 1
// by 40, while m_bounds holds the 0 until a configure event reports the actual size.
void CTopWindow::Resize(int width, int height) {
    if (m_window == nullptr) {
        return;
    }
    const bool resized = width != m_bounds.width || height != m_bounds.height;
    m_bounds.width = width;
    m_bounds.height = height;
    gtk_widget_set_size_request(m_window, std::max(1, width), std::max(1, height));
    if (m_host == nullptr) {
        gtk_window_resize(GTK_WINDOW(m_window), std::max(1, width), std::max(1, height));
    }
    if (resized) {
        OnResized(width, height);
    }
}

// OnBeforeShow is asked before anything changes. For a native window the stored position is
// requested again on each show, since a window manager may place a window afresh after it was
// hidden.
void CTopWindow::Show() {
    if (m_window == nullptr || !OnBeforeShow()) {
        return;
    }
    if (m_host != nullptr) {
        gtk_widget_show(m_window);
        // The overlay has no shape of its own; without this the host's shape would keep cutting
        // off what the overlay now shows.
        m_host->ApplyShape();
        OnShown();
        return;
    }
    // A window that was minimised comes back as well.
    gtk_window_move(GTK_WINDOW(m_window), m_bounds.x, m_bounds.y);
    gtk_widget_show(m_window);
    gtk_window_deiconify(GTK_WINDOW(m_window));
    ApplyShape();
    OnShown();
}

void CTopWindow::Raise() {
    GtkWidget* native = Widget();
    // There is a native window to raise only once the widget is realized. For an overlay this
    // raises the host.
    if (native != nullptr && gtk_widget_get_realized(native)) {
        gdk_window_raise(gtk_widget_get_window(native));
    }
}

void CTopWindow::Hide() {
    if (m_window == nullptr) {
        return;
    }
    gtk_widget_hide(m_window);
    if (m_host != nullptr) {
        m_host->ApplyShape();
    }
}

// An overlay counts as shown only while its host is too: showing it over a hidden host sets its
// visible flag, yet the answer stays false until the host appears.
bool CTopWindow::IsShown() const {
    if (m_window == nullptr || !gtk_widget_get_visible(m_window)) {
        return false;
    }
    return m_host == nullptr || m_host->IsShown();
}

void CTopWindow::Minimise() {
    if (GtkWidget* native = Widget()) {
        gtk_window_iconify(GTK_WINDOW(native));
    }
}

void CTopWindow::Restore() {
    if (GtkWidget* native = Widget()) {
        gtk_window_deiconify(GTK_WINDOW(native));
    }
}

bool CTopWindow::IsMinimised() const {
    GtkWidget* native = Widget();
    GdkWindow* window = native != nullptr ? gtk_widget_get_window(native) : nullptr;
    // Reads the state GDK has recorded for the native window, so minimising by the user or the
    // window manager is seen as well; a window not yet realized answers false.
    return window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

void CTopWindow::Close() {
    OnClose();
}

// An EndModal that came before the run is used up here: after EndModal(kResultOk) the next call
// answers 1 without showing the window, and the call after that runs normally.
int CTopWindow::RunModal() {
    if (m_modalEnded) {
        m_modalEnded = false;
        return m_modalResult;
    }
    Show();
    m_loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(m_loop);
    // The loop is released here and not in EndModal, which is called from inside the loop and may
    // only ask it to quit.
    g_main_loop_unref(m_loop);
    m_loop = nullptr;
    m_modalEnded = false;
    return m_modalResult;
}

// The result and the flag are stored even without a running loop, which is how a later RunModal
// learns that it has already ended. The window is hidden, not destroyed, and can be shown again.
void CTopWindow::EndModal(int result) {
    m_modalResult = result;
    m_modalEnded = true;
    Hide();
    if (m_loop != nullptr) {
        g_main_loop_quit(m_loop);
    }
}

// Needs a created native window and does nothing for an overlay; a repeated call adds no second
// gesture.
void CTopWindow::EnableMouseFilter() {
    if (m_window == nullptr || m_host != nullptr || m_filterGesture != nullptr) {
        return;
    }
    // A gesture in the capture phase of the top-level window runs before any child handles the press.
    GtkGesture* gesture = gtk_gesture_multi_press_new(m_window);
    // Button 0 means any button; by default the gesture would react to the primary button only.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture), GTK_PHASE_CAPTURE);
    g_signal_connect(gesture, "pressed", G_CALLBACK(OnFilterPressed), this);
    m_filterGesture = gesture;
}

void CTopWindow::OnFilterPressed(void* gesture, int /*presses*/, double x, double y, CTopWindow* self) {
    auto* single = static_cast<GtkGestureSingle*>(gesture);
    MouseEvent press;
    press.button = static_cast<int>(gtk_gesture_single_get_current_button(single));
    press.x = static_cast<int>(x);
    press.y = static_cast<int>(y);
    const GdkEvent* event =
        gtk_gesture_get_last_event(GTK_GESTURE(gesture), gtk_gesture_single_get_current_sequence(single));
    double rootX = 0;
    double rootY = 0;
    // Without an event, or when it carries no screen coordinates, rootX and rootY stay 0, the
    // default of MouseEvent.
    if (event != nullptr && gdk_event_get_root_coords(event, &rootX, &rootY)) {
        press.rootX = static_cast<int>(rootX);
        press.rootY = static_cast<int>(rootY);
    }
    press.time = event != nullptr ? gdk_event_get_time(event) : 0;
    // Claiming the sequence stops the press before the children get it; denying it gives the
    // gesture up and lets the press travel on to them.
    if (self->OnMouseFilter(press)) {
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    } else {
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
    }
}

// The window manager takes the pointer over from here, and for that needs the button, screen
// position and time of the real press. The new positions come back through OnConfigureSignal.
void CTopWindow::BeginMoveDrag(const MouseEvent& press) {
    if (GtkWidget* native = Widget()) {
        gtk_window_begin_move_drag(GTK_WINDOW(native), press.button, press.rootX, press.rootY, press.time);
    }
}

// Keeps the pointer, not a copy: the picture must stay alive until it is replaced or removed, as
// each draw reads its surface. The regions are computed only here, so a picture whose pixels
// change has to be set again. Calling this before CreateWindow works, since the shape is applied
// on realize.
void CTopWindow::SetPicture(const CImage* picture) {
    m_picture = picture;
    for (cairo_region_t** region : {&m_pictureRegion, &m_pictureSolidRegion}) {
        if (*region != nullptr) {
            cairo_region_destroy(*region);
            *region = nullptr;
        }
    }
    if (picture != nullptr) {
        // Every pixel that is not fully transparent belongs to the window. Without a compositor a pixel's
        // alpha cannot blend and faint edge pixels would show dark: there the shape keeps the pixels of
        // at least half alpha only.
        const std::vector<unsigned char> alpha = picture->Alpha();
        // A pixel of alpha 60 lands in the first region only, one of alpha 200 in both, and one of
        // alpha 0 in neither. Keeping both lets ApplyShape choose by whether a compositor runs at
        // that moment.
        m_pictureRegion = RegionFromRects(OpaqueRuns(alpha.data(), picture->Width(), picture->Height(), 0));
        m_pictureSolidRegion =
            RegionFromRects(OpaqueRuns(alpha.data(), picture->Width(), picture->Height(), kSolidAlpha));
    }
    ApplyShape();
    Invalidate();
}

void CTopWindow::Invalidate() {
    if (m_window != nullptr) {
        gtk_widget_queue_draw(m_window);
    }
}

void CTopWindow::UpdateShape() {
    ApplyShape();
    Invalidate();
}

// Serves both an overlay, on behalf of its host, and a transparent window collecting its own
// areas. Rectangles are appended, so what the caller has gathered stays.
void CTopWindow::CollectOverlayAreas(std::vector<Rect>& areas) const {
    for (const CControl* control : m_controls) {
        control->CollectShownAreas(areas);
    }
    CollectPaintedAreas(areas);
}

// The one place that sets the native shape. Before the window is realized there is nothing to
// shape, and the call is dropped; OnRealizeSignal makes up for it.
void CTopWindow::ApplyShape() {
    if (m_host != nullptr) {
        m_host->ApplyShape();
        return;
    }
    if (m_window == nullptr || !gtk_widget_get_realized(m_window)) {
        return;
    }
    cairo_region_t* region = nullptr;
    const bool composited = IsScreenComposited();
    // What the overlays show is part of the window wherever it lies.
    std::vector<Rect> overlayAreas;
    for (const CTopWindow* overlay : m_overlays) {
        if (overlay->m_window != nullptr && gtk_widget_get_visible(overlay->m_window)) {
            // No offset is added, because an overlay lies at the host's origin and shares its
            // coordinates.
            overlay->CollectOverlayAreas(overlayAreas);
        }
    }
    if (m_picture != nullptr && m_pictureRegion != nullptr) {
        // Works on a copy, so that the overlays' areas do not stay in the stored picture region
        // after they are hidden.
        region = cairo_region_copy(composited ? m_pictureRegion : m_pictureSolidRegion);
        cairo_region_t* shown = RegionFromRects(overlayAreas);
        cairo_region_union(region, shown);
        cairo_region_destroy(shown);
    } else if (m_transparent) {
        std::vector<Rect> areas = std::move(overlayAreas);
        CollectOverlayAreas(areas);
        region = RegionFromRects(areas);
    }
    // For an opaque window without a picture the region is still null, which GTK takes as no
    // shape: the whole rectangle receives input. GTK does not take ownership of the region, so it
    // is freed below.
    gtk_widget_input_shape_combine_region(m_window, region);
    // Without a compositor the see-through pixels would show black: cut them away.
    gtk_widget_shape_combine_region(m_window, composited ? nullptr : region);
    if (region != nullptr) {
        cairo_region_destroy(region);
    }
}

// Adding a control twice keeps one entry, so its areas are collected once and it is detached once.
// The list does not own the controls.
void CTopWindow::AddControl(CControl* control) {
    if (std::find(m_controls.begin(), m_controls.end(), control) == m_controls.end()) {
        m_controls.push_back(control);
    }
}

void CTopWindow::RemoveControl(CControl* control) {
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
}

int CTopWindow::OnDrawSignal(GtkWidget* /*widget*/, cairo_t* cr, CTopWindow* self) {
    cairo_save(cr);
    // SOURCE replaces the pixels together with their alpha. With the default operator, painting a
    // fully transparent colour would change nothing and old content would remain.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (self->m_transparent) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
    } else {
        cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    }
    cairo_paint(cr);
    if (self->m_picture != nullptr) {
        cairo_set_source_surface(cr, self->m_picture->Surface(), 0, 0);
        cairo_paint(cr);
    }
    // Brings back the normal blending operator before OnPaint, whose drawing is meant to go over
    // the background and the picture.
    cairo_restore(cr);
    Canvas canvas(cr);
    self->OnPaint(canvas);
    return FALSE;  // the children are drawn next
}

// Must be called on a native window, since m_window is cast to GtkWindow. With no focused widget,
// or one outside the overlays, the window itself gets the key.
CTopWindow* CTopWindow::KeyTarget() const {
    GtkWidget* focus = m_window != nullptr ? gtk_window_get_focus(GTK_WINDOW(m_window)) : nullptr;
    for (CTopWindow* overlay : m_overlays) {
        if (focus != nullptr && overlay->m_window != nullptr &&
            (focus == overlay->m_window || gtk_widget_is_ancestor(focus, overlay->m_window))) {
            return overlay;
        }
    }
    return const_cast<CTopWindow*>(this);
}

// Runs before GTK's own key handling, which passes the key to the focused widget. Answering TRUE
// stops it there, so a key used by OnKeyDown does not reach the control.
int CTopWindow::OnKeySignal(GtkWidget* /*widget*/, void* event, CTopWindow* self) {
    const auto* key = static_cast<GdkEventKey*>(event);
    KeyEvent translated;
    translated.code = TranslateKey(key->keyval);
    translated.ctrl = (key->state & GDK_CONTROL_MASK) != 0;
    translated.shift = (key->state & GDK_SHIFT_MASK) != 0;
    translated.alt = (key->state & GDK_MOD1_MASK) != 0;
    // A key belongs to the window whose control has the focus, as if the overlay were a window of its own.
    return self->KeyTarget()->OnKeyDown(translated) ? TRUE : FALSE;
}

int CTopWindow::OnButtonSignal(GtkWidget* /*widget*/, void* event, CTopWindow* self) {
    const auto* button = static_cast<GdkEventButton*>(event);
    // For a double click GDK sends an extra event of another type besides the two normal presses.
    // Skipping it means two clicks give two OnMouseDown calls, not three.
    if (button->type != GDK_BUTTON_PRESS) {
        return FALSE;
    }
    MouseEvent press;
    press.button = static_cast<int>(button->button);
    press.x = static_cast<int>(button->x);
    press.y = static_cast<int>(button->y);
    press.rootX = static_cast<int>(button->x_root);
    press.rootY = static_cast<int>(button->y_root);
    press.time = button->time;
    self->OnMouseDown(press);
    return FALSE;
}

int CTopWindow::OnConfigureSignal(GtkWidget* /*widget*/, void* event, CTopWindow* self) {
    const auto* configure = static_cast<GdkEventConfigure*>(event);
    int x = configure->x;
    int y = configure->y;
    // The event may carry parent-relative coordinates under a reparenting window manager.
    if (GdkWindow* window = gtk_widget_get_window(self->m_window)) {
        gdk_window_get_root_origin(window, &x, &y);
    }
    // Position and size are compared separately. With bounds 100, 100, 800 by 600, an event for
    // 100, 140 at the same size calls OnMoved(100, 140) and leaves OnResized alone.
    if (x != self->m_bounds.x || y != self->m_bounds.y) {
        self->m_bounds.x = x;
        self->m_bounds.y = y;
        self->OnMoved(x, y);
    }
    if (configure->width != self->m_bounds.width || configure->height != self->m_bounds.height) {
        self->m_bounds.width = configure->width;
        self->m_bounds.height = configure->height;
        self->OnResized(configure->width, configure->height);
    }
    return FALSE;
}

// Takes the same path as Close(). Any other answer than TRUE would let GTK destroy the widget,
// even if OnClose chose to keep the window.
int CTopWindow::OnDeleteSignal(GtkWidget* /*widget*/, void* /*event*/, CTopWindow* self) {
    self->OnClose();
    return TRUE;  // the window object decides when the window goes
}

void CTopWindow::OnRealizeSignal(GtkWidget* /*widget*/, CTopWindow* self) {
    // Catches up on shape changes asked for before the native window existed, such as an early
    // SetPicture.
    self->ApplyShape();
}

int CTopWindow::OnWindowStateSignal(GtkWidget* /*widget*/, void* event, CTopWindow* self) {
    const auto* state = static_cast<GdkEventWindowState*>(event);
    // The event also reports other state changes, such as focus or maximising; the mask tells
    // whether the minimised bit is the one that changed.
    if ((state->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0) {
        self->OnMinimisedChanged((state->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    }
    return FALSE;
}

int CTopWindow::OnFocusInSignal(GtkWidget* /*widget*/, void* /*event*/, CTopWindow* self) {
    self->OnActivated();
    // FALSE lets GTK go on with its own focus handling, which passes the focus to the widget
    // inside the window.
    return FALSE;
}

}  // namespace platform::ui
