#include "platform/ui/TrayIcon.h"

#include <gtk/gtk.h>

#include "base/Log.h"
#include "platform/ui/Image.h"

namespace platform::ui {

namespace {

// The status icon of GTK 3 (an X11 tray icon). It is deprecated in GTK but is what X11 trays show;
// nothing newer offers left clicks.
class CStatusTrayIcon : public ITrayIcon {
public:
    ~CStatusTrayIcon() override { Remove(); }

    void Add(int iconId, const CImage& icon, const std::string& tip, Handler handler) override {
        Remove();
        m_id = iconId;
        m_handler = std::move(handler);
        GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(icon.Surface(), 0, 0, icon.Width(), icon.Height());
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        m_icon = pixbuf != nullptr ? gtk_status_icon_new_from_pixbuf(pixbuf) : gtk_status_icon_new();
        gtk_status_icon_set_tooltip_text(m_icon, tip.c_str());
        gtk_status_icon_set_title(m_icon, tip.c_str());
        gtk_status_icon_set_visible(m_icon, TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        if (pixbuf != nullptr) {
            g_object_unref(pixbuf);
        }
        g_signal_connect(m_icon, "activate", G_CALLBACK(OnActivate), this);
        g_signal_connect(m_icon, "popup-menu", G_CALLBACK(OnPopupMenu), this);
        kolib::Log(kolib::kLogInfo, "tray icon added: %s", tip.c_str());
    }

    void Remove() override {
        if (m_icon == nullptr) {
            return;
        }
        g_signal_handlers_disconnect_by_data(m_icon, this);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_status_icon_set_visible(m_icon, FALSE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_object_unref(m_icon);
        m_icon = nullptr;
        kolib::Log(kolib::kLogInfo, "tray icon removed");
    }

    bool IsAdded() const override { return m_icon != nullptr; }

    bool IsEmbedded() const override {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        return m_icon != nullptr && gtk_status_icon_is_embedded(m_icon);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

private:
    void Report(TrayMouse mouse) {
        // The handler may remove the icon: keep a copy of what it needs.
        Handler handler = m_handler;
        const int id = m_id;
        if (handler) {
            handler(id, mouse);
        }
    }
    static void OnActivate(GtkStatusIcon* /*icon*/, CStatusTrayIcon* self) {
        self->Report(TrayMouse::kLeftUp);
    }
    static void OnPopupMenu(GtkStatusIcon* /*icon*/, guint /*button*/, guint /*time*/,
                            CStatusTrayIcon* self) {
        self->Report(TrayMouse::kRightUp);
    }

    GtkStatusIcon* m_icon = nullptr;
    int m_id = 0;
    Handler m_handler;
};

}  // namespace

std::unique_ptr<ITrayIcon> CreateTrayIcon() {
    return std::make_unique<CStatusTrayIcon>();
}

}  // namespace platform::ui
