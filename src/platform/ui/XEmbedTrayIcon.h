#pragma once

#include <gtk/gtk.h>

#include "platform/ui/TrayIcon.h"

namespace platform::ui {

// The status icon of GTK 3, embedded by an X11 tray (XEmbed). Deprecated in GTK but what X11 trays
// show. Only for X11 displays: on native Wayland GTK cannot make one.
class CXEmbedTrayIcon : public ITrayIcon {
public:
    CXEmbedTrayIcon() = default;
    ~CXEmbedTrayIcon() override;
    CXEmbedTrayIcon(const CXEmbedTrayIcon&) = delete;
    CXEmbedTrayIcon& operator=(const CXEmbedTrayIcon&) = delete;

    void Add(int iconId, const CImage& icon, const std::string& tip, const std::vector<MenuItem>& menu,
             Handlers handlers) override;
    void Remove() override;
    bool IsAdded() const override { return m_icon != nullptr; }
    TrayStatus GetStatus() const override;
    void SetStatusHandler(std::function<void(TrayStatus)> changed) override {
        m_statusChanged = std::move(changed);
    }

private:
    static void OnActivate(GtkStatusIcon* icon, CXEmbedTrayIcon* self);
    static void OnPopupMenu(GtkStatusIcon* icon, guint button, guint time, CXEmbedTrayIcon* self);
    static void OnEmbeddedChanged(GObject* icon, GParamSpec* spec, CXEmbedTrayIcon* self);

    GtkStatusIcon* m_icon = nullptr;
    int m_id = 0;
    std::vector<MenuItem> m_menu;
    Handlers m_handlers;
    std::function<void(TrayStatus)> m_statusChanged;
};

}  // namespace platform::ui
