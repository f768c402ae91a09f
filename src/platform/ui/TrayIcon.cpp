/*
 * Finds out what the desktop offers and builds the one tray icon object that fits it.
 * CreateTrayIcon() gathers three facts (a session bus, an owned watcher name, an X11 display),
 * hands them to ChooseTrayBackend() and makes the matching ITrayIcon, falling back to one that
 * shows nothing. The bus questions are blocking calls asked once per creation, so a watcher that
 * starts later does not change the kind of icon already chosen.
 */
#include "platform/ui/TrayIcon.h"

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "base/Log.h"
#include "platform/ui/StatusNotifierItem.h"
#include "platform/ui/TrayBackend.h"
#include "platform/ui/XEmbedTrayIcon.h"

namespace platform::ui {

namespace {

// Where nothing can show an icon: it is kept, never shown, so the windows fall back to what they do
// without a tray.
class CUnshownTrayIcon : public ITrayIcon {
public:
    void Add(int /*iconId*/, const CImage& /*icon*/, const std::string& tip,
             const std::vector<MenuItem>& /*menu*/, Handlers /*handlers*/) override {
        // Recorded although nothing is shown: IsAdded() answers true while GetStatus() stays
        // kUnavailable.
        m_added = true;
        kolib::Log(kolib::kLogWarning, "tray icon not shown: no tray on this desktop (%s)", tip.c_str());
    }
    void Remove() override { m_added = false; }
    bool IsAdded() const override { return m_added; }
    TrayStatus GetStatus() const override { return TrayStatus::kUnavailable; }
    // The status here is constant, so there is no change to report and the handler is dropped.
    void SetStatusHandler(std::function<void(TrayStatus)> /*changed*/) override {}

private:
    bool m_added = false;
};

// The session bus, only where one is known to run: GLib would otherwise start a bus of its own
// (autolaunch) that outlives the program.
GDBusConnection* SessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty variable counts as unset. With no address but XDG_RUNTIME_DIR=/run/user/1000, the
    // test is whether /run/user/1000/bus exists.
    const bool known = (address != nullptr && *address != '\0') ||
                       (runtime != nullptr && *runtime != '\0' &&
                        g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS));
    if (!known) {
        return nullptr;
    }
    GError* error = nullptr;
    // The caller owns the returned reference and must release it; on failure the result is null
    // and `error` is set.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        kolib::Log(kolib::kLogWarning, "tray: no session bus: %s", error->message);
        g_clear_error(&error);
    }
    return bus;
}

// Asks the bus daemon itself, waiting at most 2000 ms. A failed or late answer reads as no owner.
bool NameHasOwner(GDBusConnection* bus, const char* name) {
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    if (answer == nullptr) {
        g_clear_error(&error);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
    return owned != FALSE;
}

}  // namespace

std::unique_ptr<ITrayIcon> CreateTrayIcon() {
    GDBusConnection* bus = SessionBus();
    // The null test comes first, so the daemon is asked only over a real connection.
    const bool watcher = bus != nullptr && NameHasOwner(bus, "org.kde.StatusNotifierWatcher");
    GdkDisplay* display = gdk_display_get_default();
    const bool x11 = display != nullptr && GDK_IS_X11_DISPLAY(display);
    std::unique_ptr<ITrayIcon> tray;
    switch (ChooseTrayBackend(bus != nullptr, watcher, x11)) {
        case TrayBackend::kStatusNotifier:
            kolib::Log(kolib::kLogInfo, "tray: status notifier item (watcher %s)",
                       watcher ? "present" : "not running");
            tray = std::make_unique<CStatusNotifierItem>(bus, watcher);
            break;
        case TrayBackend::kXEmbed:
            kolib::Log(kolib::kLogInfo, "tray: X11 tray icon (no status notifier watcher)");
            tray = std::make_unique<CXEmbedTrayIcon>();
            break;
        case TrayBackend::kNone:
            kolib::Log(kolib::kLogInfo, "tray: none (no session bus and no X11 display)");
            tray = std::make_unique<CUnshownTrayIcon>();
            break;
    }
    // Gives back the reference that SessionBus() handed over.
    if (bus != nullptr) {
        g_object_unref(bus);
    }
    return tray;
}

}  // namespace platform::ui
