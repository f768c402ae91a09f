#include "platform/ui/WorkAreaWatch.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstring>

namespace platform::ui {

namespace {

// Window managers publish the work area on the root window: _NET_WORKAREA (every EWMH manager) and
// mutter's per-desktop _GTK_WORKAREAS_D<n>.
bool IsWorkAreaProperty(GdkDisplay* display, Atom atom) {
    // GDK keeps the names of atoms it has seen, so this asks the server once per atom.
    const char* name = gdk_x11_get_xatom_name_for_display(display, atom);
    return name != nullptr &&
           (std::strcmp(name, "_NET_WORKAREA") == 0 || std::strncmp(name, "_GTK_WORKAREAS_D", 16) == 0);
}

}  // namespace

CWorkAreaWatch::~CWorkAreaWatch() {
    Stop();
}

void CWorkAreaWatch::Start(std::function<void()> changed) {
    Stop();
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr) {
        return;
    }
    m_changed = std::move(changed);
    m_started = true;
    g_signal_connect(screen, "monitors-changed", G_CALLBACK(OnScreenChanged), this);
    g_signal_connect(screen, "size-changed", G_CALLBACK(OnScreenChanged), this);
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
        // Property changes of the root window are what a panel's arrival looks like on X11.
        GdkWindow* root = gdk_get_default_root_window();
        gdk_window_set_events(
            root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
        gdk_window_add_filter(root, reinterpret_cast<GdkFilterFunc>(OnRootEvent), this);
        m_filtering = true;
    }
}

void CWorkAreaWatch::Stop() {
    if (!m_started) {
        return;
    }
    if (GdkScreen* screen = gdk_screen_get_default()) {
        g_signal_handlers_disconnect_by_data(screen, this);
    }
    if (m_filtering) {
        gdk_window_remove_filter(gdk_get_default_root_window(), reinterpret_cast<GdkFilterFunc>(OnRootEvent),
                                 this);
        m_filtering = false;
    }
    if (m_idle != 0) {
        g_source_remove(m_idle);
        m_idle = 0;
    }
    m_changed = nullptr;
    m_started = false;
}

void CWorkAreaWatch::OnScreenChanged(void* /*screen*/, CWorkAreaWatch* self) {
    self->Schedule();
}

int CWorkAreaWatch::OnRootEvent(void* xevent, void* /*event*/, CWorkAreaWatch* self) {
    const auto* x = static_cast<XEvent*>(xevent);
    if (x->type == PropertyNotify) {
        GdkDisplay* display = gdk_display_get_default();
        if (display != nullptr && IsWorkAreaProperty(display, x->xproperty.atom)) {
            self->Schedule();
        }
    }
    return GDK_FILTER_CONTINUE;
}

void CWorkAreaWatch::Schedule() {
    if (m_idle == 0) {
        m_idle = g_idle_add(reinterpret_cast<GSourceFunc>(OnIdle), this);
    }
}

int CWorkAreaWatch::OnIdle(CWorkAreaWatch* self) {
    self->m_idle = 0;
    if (self->m_changed) {
        self->m_changed();
    }
    return G_SOURCE_REMOVE;
}

}  // namespace platform::ui
