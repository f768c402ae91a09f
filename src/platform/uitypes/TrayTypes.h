#pragma once

namespace platform::ui {

// What the user did to the tray icon, in the terms the windows decide on. The icon's menu is the tray's
// own business (see ITrayIcon::Handlers).
enum class TrayMouse { kLeftUp, kLeftDoubleClick, kOther };

// Whether the desktop shows the icon. An icon that is not added reports whether one would be shown:
// kPending where a tray host is there, kUnavailable where none is.
enum class TrayStatus {
    kUnavailable,  // no tray host: the icon cannot be seen
    kPending,      // a tray host is there; the icon is not (yet) known to be shown
    kShown,        // a tray host shows the icon
};

}  // namespace platform::ui
