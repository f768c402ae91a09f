#include "platform/ui/Toolkit.h"

#include <gtk/gtk.h>

#include "base/Log.h"
#include "platform/flash/RenderingChoice.h"
#include "platform/flash/ScriptEngineTuning.h"
#include "platform/ui/Image.h"
#include "platform/ui/OwnEngineEnvironment.h"

namespace platform::ui {

namespace {

// What the work area is taken to be when no monitor answers (no display, or one being set up).
constexpr Rect kFallbackWorkArea{0, 0, 1024, 768};

}  // namespace

bool InitToolkit(int* argc, char*** argv) {
    // X11 first, wherever an X display can be opened (Xwayland runs in GNOME's, KDE's and sway's Wayland
    // sessions): only there may a program place its windows, shape them for input and grab a global key,
    // which the launcher, the loading window and the game window rely on. Native Wayland is the fallback
    // for sessions without X; GDK_BACKEND still chooses when the user sets it.
    gdk_set_allowed_backends("x11,wayland,*");
    // Where the Flash player draws without accelerated compositing (no GPU: see ChooseRendering), no web
    // view of the program composites its pages with GL either; the web views' own setting leaves a
    // page's layers on software GL in this WebKit. The engine reads this when its first view starts.
    if (!platform::flash::ChooseRendering(platform::flash::ReadRenderingFacts()).acceleratedCompositing &&
        g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") == nullptr) {
        SetForOwnEngine("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    }
    // The web processes read their script engine's settings from the environment they start with.
    for (const auto& setting : platform::flash::PlayerStartSettings(g_getenv)) {
        SetForOwnEngine(setting.name, setting.value);
        kolib::Log(kolib::kLogInfo, "web engine: %s=%s for the player's start", setting.name.c_str(),
                   setting.value.c_str());
    }
    if (gtk_init_check(argc, argv) == FALSE) {
        return false;
    }
    GdkDisplay* display = gdk_display_get_default();
    const char* kind = display != nullptr ? G_OBJECT_TYPE_NAME(display) : "none";
    if (IsNativeWayland()) {
        kolib::Log(kolib::kLogWarning,
                   "toolkit: native Wayland (%s, no X display): windows are placed by the compositor, "
                   "and no global key can be grabbed",
                   kind);
    } else {
        kolib::Log(kolib::kLogInfo, "toolkit: %s%s", kind,
                   g_getenv("WAYLAND_DISPLAY") != nullptr ? " (Xwayland in a Wayland session)" : "");
    }
    return true;
}

bool IsNativeWayland() {
    GdkDisplay* display = gdk_display_get_default();
    // The Wayland display type is named without including GDK's Wayland header.
    return display != nullptr && g_str_has_prefix(G_OBJECT_TYPE_NAME(display), "GdkWayland");
}

namespace {

// The primary monitor's whole area or its work area (the whole less panels).
Rect PrimaryMonitorArea(bool workArea) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
    if (monitor == nullptr && display != nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return kFallbackWorkArea;
    }
    GdkRectangle area;
    if (workArea) {
        gdk_monitor_get_workarea(monitor, &area);
    } else {
        gdk_monitor_get_geometry(monitor, &area);
    }
    return Rect{area.x, area.y, area.width, area.height};
}

}  // namespace

Rect GetWorkArea() {
    return PrimaryMonitorArea(true);
}

Rect GetScreenArea() {
    return PrimaryMonitorArea(false);
}

bool IsScreenComposited() {
    GdkScreen* screen = gdk_screen_get_default();
    return screen != nullptr && gdk_screen_is_composited(screen);
}

void SetDefaultWindowIcon(const CImage& icon) {
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(icon.Surface(), 0, 0, icon.Width(), icon.Height());
    if (pixbuf != nullptr) {
        gtk_window_set_default_icon(pixbuf);
        g_object_unref(pixbuf);
    }
}

void ProcessPendingEvents() {
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

Point GetPointerPosition() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    Point point;
    if (pointer != nullptr) {
        gdk_device_get_position(pointer, nullptr, &point.x, &point.y);
    }
    return point;
}

}  // namespace platform::ui
