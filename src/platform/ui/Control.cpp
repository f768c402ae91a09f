/*
 * Ties a GTK widget to a C++ object inside a top-level window and turns GTK's signals into virtual
 * calls. Create makes a drawing area, AttachWidget places it in the parent's GtkFixed and
 * registers the control, and the static signal handlers then pass events to the overridable
 * handlers. Either side may go first: DestroyControl takes the widget down, while OnDestroySignal
 * forgets a widget that GTK destroys. A null m_widget means not created or already gone, and the
 * methods check for it before they touch the widget.
 */
#include "platform/ui/Control.h"

#include <gtk/gtk.h>

#include "platform/ui/Region.h"

namespace platform::ui {

CControl::~CControl() {
    DestroyControl();
}

bool CControl::AttachWidget(CTopWindow* parent, GtkWidget* widget, const Rect& bounds, int id, bool visible) {
    if (parent == nullptr || parent->Container() == nullptr || widget == nullptr || m_widget != nullptr) {
        // A new widget has a floating reference that nobody owns yet; sinking and dropping it
        // frees the widget, so the caller has nothing to clean up after a refusal.
        if (widget != nullptr && g_object_is_floating(widget)) {
            g_object_ref_sink(widget);
            g_object_unref(widget);
        }
        return false;
    }
    m_widget = widget;
    m_parent = parent;
    m_bounds = bounds;
    m_id = id;
    gtk_widget_set_size_request(widget, bounds.width, bounds.height);
    gtk_fixed_put(GTK_FIXED(parent->Container()), widget, bounds.x, bounds.y);
    g_signal_connect(widget, "destroy", G_CALLBACK(OnDestroySignal), this);
    parent->AddControl(this);
    if (visible) {
        gtk_widget_show(widget);
    }
    // Comes after the show, since CollectShownAreas counts a control only while it is visible.
    parent->UpdateShape();
    return true;
}

// Runs when GTK destroys the widget first, for instance along with its container. It drops both
// pointers, so a later DestroyControl finds nothing to do.
void CControl::OnDestroySignal(GtkWidget* /*widget*/, CControl* self) {
    self->m_widget = nullptr;
    if (self->m_parent != nullptr) {
        self->m_parent->RemoveControl(self);
        self->m_parent = nullptr;
    }
}

// The parent forgets the control first, and the handlers are disconnected before the widget is
// destroyed, so OnDestroySignal doesn't run and no event reaches an object whose derived part is
// already gone when the destructor calls this. m_parent is kept until UpdateShape has run without
// the control. A second call finds both pointers null and does nothing.
void CControl::DestroyControl() {
    if (m_parent != nullptr) {
        m_parent->RemoveControl(this);
    }
    if (m_widget != nullptr) {
        GtkWidget* widget = m_widget;
        g_signal_handlers_disconnect_by_data(widget, this);
        m_widget = nullptr;
        gtk_widget_destroy(widget);
    }
    if (m_parent != nullptr) {
        m_parent->UpdateShape();
        m_parent = nullptr;
    }
}

void CControl::SetVisible(bool visible) {
    if (m_widget == nullptr) {
        return;
    }
    if (visible) {
        gtk_widget_show(m_widget);
    } else {
        gtk_widget_hide(m_widget);
    }
    if (m_parent != nullptr) {
        m_parent->UpdateShape();
    }
}

void CControl::SetBounds(const Rect& bounds) {
    if (m_widget == nullptr || m_parent == nullptr || bounds == m_bounds) {
        return;
    }
    m_bounds = bounds;
    gtk_widget_set_size_request(m_widget, bounds.width, bounds.height);
    gtk_fixed_move(GTK_FIXED(m_parent->Container()), m_widget, bounds.x, bounds.y);
    m_parent->UpdateShape();
}

// Tells the widget's own visible flag, which can stay set while the window around it is hidden.
bool CControl::IsVisible() const {
    return m_widget != nullptr && gtk_widget_get_visible(m_widget);
}

void CControl::CollectShownAreas(std::vector<Rect>& areas) const {
    if (IsVisible()) {
        areas.push_back(m_bounds);
    }
}

void CControl::ReportCommand() {
    if (m_parent != nullptr) {
        m_parent->SendCommand(m_id);
    }
}

bool CPaintControl::Create(CTopWindow* parent, const Rect& bounds, int id, bool visible) {
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK |
                                    GDK_KEY_PRESS_MASK);
    gtk_widget_set_can_focus(area, TRUE);
    // On refusal AttachWidget has already released the drawing area, so it must not be touched
    // here.
    if (!AttachWidget(parent, area, bounds, id, visible)) {
        return false;
    }
    g_signal_connect(area, "draw", G_CALLBACK(OnDrawSignal), this);
    g_signal_connect(area, "button-press-event", G_CALLBACK(OnButtonPressSignal), this);
    g_signal_connect(area, "button-release-event", G_CALLBACK(OnButtonReleaseSignal), this);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnMotionSignal), this);
    g_signal_connect(area, "leave-notify-event", G_CALLBACK(OnLeaveSignal), this);
    g_signal_connect(area, "focus-out-event", G_CALLBACK(OnFocusOutSignal), this);
    g_signal_connect(area, "key-press-event", G_CALLBACK(OnKeySignal), this);
    g_signal_connect(area, "key-release-event", G_CALLBACK(OnKeySignal), this);
    return true;
}

bool CControl::SetInputShape(const std::vector<Rect>& areas) {
    if (m_widget == nullptr || !gtk_widget_get_realized(m_widget)) {
        return false;
    }
    // GTK keeps its own copy of the region, so this one is freed at once.
    cairo_region_t* region = RegionFromRects(areas);
    gtk_widget_input_shape_combine_region(m_widget, region);
    cairo_region_destroy(region);
    return true;
}

// Changes only the size request: m_bounds stays, and with it what GetBounds, IsOver and
// CollectShownAreas go by.
void CControl::SetPreferredSize(int width, int height) {
    if (m_widget != nullptr) {
        gtk_widget_set_size_request(m_widget, width, height);
    }
}

// Only queues a repaint; OnDraw runs later from the main loop, and several calls before then give
// one repaint.
void CPaintControl::Invalidate() {
    if (Widget() != nullptr) {
        gtk_widget_queue_draw(Widget());
    }
}

bool CPaintControl::HasFocus() const {
    return Widget() != nullptr && gtk_widget_has_focus(Widget());
}

bool CPaintControl::IsEnabled() const {
    return Widget() != nullptr && gtk_widget_is_sensitive(Widget());
}

void CPaintControl::SetEnabled(bool enabled) {
    if (Widget() != nullptr) {
        gtk_widget_set_sensitive(Widget(), enabled ? TRUE : FALSE);
    }
}

void CPaintControl::SetToolTip(const std::string& text) {
    if (Widget() != nullptr) {
        gtk_widget_set_tooltip_text(Widget(), text.c_str());
    }
}

bool CPaintControl::IsOver(int x, int y) const {
    const Rect bounds = GetBounds();
    // The position is relative to the control, so the bounds' x and y don't count. The far edges
    // are outside: with width 20, x 19 is over and x 20 is not.
    return x >= 0 && y >= 0 && x < bounds.width && y < bounds.height;
}

namespace {

MouseEvent ToMouseEvent(const GdkEventButton* button) {
    MouseEvent event;
    event.button = static_cast<int>(button->button);
    event.x = static_cast<int>(button->x);
    event.y = static_cast<int>(button->y);
    event.rootX = static_cast<int>(button->x_root);
    event.rootY = static_cast<int>(button->y_root);
    event.time = button->time;
    return event;
}

}  // namespace

// The canvas restores GTK's context when it leaves scope. The size comes from the allocation,
// which can differ from the bounds asked for.
int CPaintControl::OnDrawSignal(GtkWidget* widget, cairo_t* cr, CPaintControl* self) {
    Canvas canvas(cr);
    self->OnDraw(canvas, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    return TRUE;
}

int CPaintControl::OnButtonPressSignal(GtkWidget* widget, void* event, CPaintControl* self) {
    const auto* button = static_cast<GdkEventButton*>(event);
    // A double click arrives as a second ordinary press followed by a double-press event: the second
    // press is handled, the extra event is not, so each press counts once.
    if (button->type != GDK_BUTTON_PRESS) {
        return TRUE;
    }
    if (button->button == 1) {
        gtk_widget_grab_focus(widget);
    }
    self->OnButtonDown(ToMouseEvent(button));
    return TRUE;
}

int CPaintControl::OnButtonReleaseSignal(GtkWidget* /*widget*/, void* event, CPaintControl* self) {
    self->OnButtonUp(ToMouseEvent(static_cast<GdkEventButton*>(event)));
    return TRUE;
}

int CPaintControl::OnMotionSignal(GtkWidget* /*widget*/, void* event, CPaintControl* self) {
    const auto* motion = static_cast<GdkEventMotion*>(event);
    self->OnMouseMove(static_cast<int>(motion->x), static_cast<int>(motion->y));
    return TRUE;
}

int CPaintControl::OnLeaveSignal(GtkWidget* /*widget*/, void* event, CPaintControl* self) {
    const auto* crossing = static_cast<GdkEventCrossing*>(event);
    // Crossings caused by grabs are not the pointer leaving.
    if (crossing->mode == GDK_CROSSING_NORMAL) {
        self->OnMouseLeave();
    }
    return FALSE;
}

int CPaintControl::OnFocusOutSignal(GtkWidget* /*widget*/, void* /*event*/, CPaintControl* self) {
    self->OnFocusLost();
    return FALSE;
}

int CPaintControl::OnKeySignal(GtkWidget* /*widget*/, void* event, CPaintControl* self) {
    const auto* key = static_cast<GdkEventKey*>(event);
    KeyEvent translated;
    translated.code = key->keyval == GDK_KEY_space ? KeyCode::kSpace : KeyCode::kOther;
    translated.release = key->type == GDK_KEY_RELEASE;
    // FALSE leaves a key the control doesn't use to GTK's own handling, such as moving the focus
    // with Tab.
    return self->OnKey(translated) ? TRUE : FALSE;
}

}  // namespace platform::ui
