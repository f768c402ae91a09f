#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/DBusMenu.h"
#include "platform/ui/TrayIcon.h"

namespace platform::ui {

// A tray icon as a StatusNotifierItem of our own on the session bus (`org.kde.StatusNotifierItem`, the
// form KDE, GNOME's AppIndicator extension, XFCE and waybar show), with its menu exported for the hosts
// to draw. A host's Activate (a left click on KDE and GNOME) reaches the mouse handler as a left click.
// The item registers with the StatusNotifierWatcher whenever one is on the bus (again when a watcher
// starts later); it is shown while the watcher says a host is registered.
class CStatusNotifierItem : public ITrayIcon {
public:
    // `watcherPresent`: whether the watcher was seen on `bus` when the tray was chosen (until the
    // watcher's proxy has answered).
    CStatusNotifierItem(GDBusConnection* bus, bool watcherPresent);
    ~CStatusNotifierItem() override;
    CStatusNotifierItem(const CStatusNotifierItem&) = delete;
    CStatusNotifierItem& operator=(const CStatusNotifierItem&) = delete;

    void Add(int iconId, const CImage& icon, const std::string& tip, const std::vector<MenuItem>& menu,
             Handlers handlers) override;
    void Remove() override;
    bool IsAdded() const override { return m_itemRegistration != 0; }
    TrayStatus GetStatus() const override;
    void SetStatusHandler(std::function<void(TrayStatus)> changed) override {
        m_statusChanged = std::move(changed);
    }

private:
    static void OnProxyReady(GObject* source, GAsyncResult* result, gpointer self);
    static void OnWatcherOwnerChanged(GObject* proxy, GParamSpec* spec, gpointer self);
    static void OnWatcherSignal(GDBusProxy* proxy, gchar* sender, gchar* signal, GVariant* parameters,
                                gpointer self);
    static void OnHostAnswer(GObject* source, GAsyncResult* result, gpointer self);
    static void OnNameAcquired(GDBusConnection* bus, const gchar* name, gpointer self);
    static void OnRegisterAnswer(GObject* source, GAsyncResult* result, gpointer self);
    static void OnMethodCall(GDBusConnection* bus, const gchar* sender, const gchar* path,
                             const gchar* interface, const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnGetProperty(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* property, GError** error,
                                   gpointer self);

    // Reads afresh whether the watcher has a host.
    void RefreshHost();
    // Registers the item with the watcher once both the item's name and a watcher are there.
    void RegisterWithWatcher();
    // Tells the status handler when the status differs from the one last told.
    void NotifyStatus();
    // Runs `task` from the main loop unless this item is gone by then (handlers may remove the item,
    // which must not happen inside the bus's dispatch of a call to it).
    void Defer(std::function<void()> task);

    GDBusConnection* m_bus = nullptr;
    GCancellable* m_cancel = nullptr;
    GDBusProxy* m_watcher = nullptr;
    bool m_watcherPresent = false;
    int m_hostRegistered = -1;  // -1 not known yet, else 0 or 1
    // The item while added.
    std::string m_busName;
    guint m_nameOwner = 0;
    bool m_nameAcquired = false;
    bool m_registering = false;  // a registration call awaits its answer
    bool m_registered = false;
    guint m_itemRegistration = 0;
    CDBusMenu m_menu;
    int m_id = 0;
    std::string m_tip;
    std::vector<MenuItem> m_menuItems;
    GVariant* m_pixmaps = nullptr;  // a(iiay), owned
    Handlers m_handlers;
    std::function<void(TrayStatus)> m_statusChanged;
    TrayStatus m_toldStatus = TrayStatus::kPending;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace platform::ui
