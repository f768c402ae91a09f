#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/PopupMenu.h"

namespace platform::ui {

// A flat menu exported on the session bus in the form tray hosts read a StatusNotifierItem's menu
// (the `com.canonical.dbusmenu` interface, version 3): the host draws it and reports the user's choice.
// Menu entries are numbered 1…n on the bus (0 is the root), whatever the items' own ids.
class CDBusMenu {
public:
    CDBusMenu() = default;
    ~CDBusMenu();
    CDBusMenu(const CDBusMenu&) = delete;
    CDBusMenu& operator=(const CDBusMenu&) = delete;

    // `chosen` runs with the item's own id when the host reports a click on it, from the bus's dispatch:
    // it must not unexport the menu itself (defer that).
    bool Export(GDBusConnection* bus, const std::string& path, const std::vector<MenuItem>& items,
                std::function<void(int itemId)> chosen);
    void Unexport();

private:
    static void OnMethodCall(GDBusConnection* bus, const gchar* sender, const gchar* path,
                             const gchar* interface, const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnGetProperty(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* property, GError** error,
                                   gpointer self);
    // The properties of entry `entry` (0 the root); null for an unknown entry.
    GVariant* EntryProperties(int entry) const;
    GVariant* Layout(int entry) const;
    bool HandleEvent(int entry, const char* event) const;

    GDBusConnection* m_bus = nullptr;
    guint m_registration = 0;
    std::vector<MenuItem> m_items;
    std::function<void(int)> m_chosen;
};

}  // namespace platform::ui
