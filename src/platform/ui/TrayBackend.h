#pragma once

namespace platform::ui {

// Which kind of tray icon a desktop can show.
enum class TrayBackend {
    kStatusNotifier,  // a StatusNotifierItem on the session bus, shown by the watcher's hosts
    kXEmbed,          // a status icon embedded by an X11 tray (the system tray selection's owner)
    kNone,            // nothing can show an icon
};

// The choice from what the desktop offers: a StatusNotifierWatcher on the session bus wins, as every
// desktop that runs one shows its items and no longer offers an X11 tray; without a watcher an X11
// display gets the XEmbed icon; without X11 (native Wayland) an XEmbed icon is never made, and with a
// session bus the item waits there for a watcher to appear.
TrayBackend ChooseTrayBackend(bool sessionBus, bool watcherPresent, bool x11Display);

}  // namespace platform::ui
