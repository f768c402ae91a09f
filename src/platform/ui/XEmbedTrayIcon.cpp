/*
 * Shows a tray icon through GTK's status icon and passes its signals on to the handlers. Add()
 * builds the icon and connects the signals, each with this object as its data, and Remove() undoes
 * both, so the object must outlive the connections; the destructor sees to that by calling
 * Remove(). The status is worked out afresh on each request, from the icon's embedding and from
 * who owns the tray selection.
 */
#include "platform/ui/XEmbedTrayIcon.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string>

#include "base/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toolkit.h"

namespace platform::ui {

namespace {

// Whether an X11 tray runs on the default screen: it owns the system tray selection of the screen.
bool X11TrayPresent() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return false;
    }
    GdkScreen* screen = gdk_display_get_default_screen(display);
    // Each X screen has a selection of its own: screen 0 gives _NET_SYSTEM_TRAY_S0.
    const std::string selection =
        "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    // With False the atom is created if it does not exist yet; a selection nobody owns then
    // answers None.
    return XGetSelectionOwner(xdisplay, XInternAtom(xdisplay, selection.c_str(), False)) != None;
}

}  // namespace

CXEmbedTrayIcon::~CXEmbedTrayIcon() {
    Remove();
}

void CXEmbedTrayIcon::Add(int iconId, const CImage& icon, const std::string& tip,
                          const std::vector<MenuItem>& menu, Handlers handlers) {
    // Makes a second Add() a replacement: the old icon's signals are disconnected before the new
    // handlers are stored.
    Remove();
    m_id = iconId;
    m_menu = menu;
    m_handlers = std::move(handlers);
    // A picture that cannot be converted gives null, and the icon is then made without an image
    // but still works.
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(icon.Surface(), 0, 0, icon.Width(), icon.Height());
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    m_icon = pixbuf != nullptr ? gtk_status_icon_new_from_pixbuf(pixbuf) : gtk_status_icon_new();
    gtk_status_icon_set_tooltip_text(m_icon, tip.c_str());
    gtk_status_icon_set_title(m_icon, tip.c_str());
    gtk_status_icon_set_visible(m_icon, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (pixbuf != nullptr) {
        // The status icon holds its own reference to the picture, so this one is released.
        g_object_unref(pixbuf);
    }
    g_signal_connect(m_icon, "activate", G_CALLBACK(OnActivate), this);
    g_signal_connect(m_icon, "popup-menu", G_CALLBACK(OnPopupMenu), this);
    g_signal_connect(m_icon, "notify::embedded", G_CALLBACK(OnEmbeddedChanged), this);
    kolib::Log(kolib::kLogInfo, "tray icon added: %s (X11 tray%s)", tip.c_str(),
               X11TrayPresent() ? "" : ", none running");
}

// Can be called repeatedly, as a null icon ends it at once. The status handler is kept, so it also
// serves an icon added later.
void CXEmbedTrayIcon::Remove() {
    if (m_icon == nullptr) {
        return;
    }
    // Disconnected before hiding, so that losing the embedding here is not reported as a status
    // change.
    g_signal_handlers_disconnect_by_data(m_icon, this);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_status_icon_set_visible(m_icon, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_unref(m_icon);
    m_icon = nullptr;
    kolib::Log(kolib::kLogInfo, "tray icon removed");
}

// An embedded icon is kShown. Otherwise the presence of a tray decides, so before Add() the answer
// tells whether a tray is there at all.
TrayStatus CXEmbedTrayIcon::GetStatus() const {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (m_icon != nullptr && gtk_status_icon_is_embedded(m_icon)) {
        return TrayStatus::kShown;
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    return X11TrayPresent() ? TrayStatus::kPending : TrayStatus::kUnavailable;
}

void CXEmbedTrayIcon::OnActivate(GtkStatusIcon* /*icon*/, CXEmbedTrayIcon* self) {
    // The handler may remove the icon: keep a copy of what it needs.
    const auto mouse = self->m_handlers.mouse;
    const int id = self->m_id;
    // Calling an empty std::function would throw, so a missing handler is skipped.
    if (mouse) {
        mouse(id, TrayMouse::kLeftUp);
    }
}

// Runs both when a tray takes the icon and when it lets go of it, for example as the tray exits.
void CXEmbedTrayIcon::OnEmbeddedChanged(GObject* /*icon*/, GParamSpec* /*spec*/, CXEmbedTrayIcon* self) {
    const TrayStatus status = self->GetStatus();
    kolib::Log(kolib::kLogInfo, "tray: icon %s by the X11 tray",
               status == TrayStatus::kShown ? "embedded" : "let go");
    if (self->m_statusChanged) {
        const auto changed = self->m_statusChanged;  // the receiver may remove the icon
        changed(status);
    }
}

void CXEmbedTrayIcon::OnPopupMenu(GtkStatusIcon* /*icon*/, guint /*button*/, guint /*time*/,
                                  CXEmbedTrayIcon* self) {
    const Point at = GetPointerPosition();
    ShowPopupMenuAt(at.x, at.y, self->m_menu, self->m_handlers.menuChosen, self->m_handlers.menuClosed);
}

}  // namespace platform::ui
