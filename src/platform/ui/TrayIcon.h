#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PopupMenu.h"
#include "platform/uitypes/TrayTypes.h"

namespace platform::ui {

class CImage;

// An icon in the notification area with a tip and a menu. Left clicks (and a host's activation) reach the
// mouse handler; the menu is shown by the tray (on a right click, or by the desktop's tray host) and the
// chosen item reaches `menuChosen`.
class ITrayIcon {
public:
    struct Handlers {
        std::function<void(int iconId, TrayMouse mouse)> mouse;
        std::function<void(int itemId)> menuChosen;
        // After the menu has closed: always where the tray shows the menu itself (after `menuChosen` when
        // an item was chosen); where the desktop's tray host shows it, only after a choice, as a
        // dismissal is not reported to the program there.
        std::function<void()> menuClosed;
    };

    virtual ~ITrayIcon() = default;
    // Adds the icon (a second Add replaces the first). Handlers run on the user-interface thread and may
    // remove the icon.
    virtual void Add(int iconId, const CImage& icon, const std::string& tip,
                     const std::vector<MenuItem>& menu, Handlers handlers) = 0;
    virtual void Remove() = 0;
    virtual bool IsAdded() const = 0;
    virtual TrayStatus GetStatus() const = 0;
    // `changed` runs on the user-interface thread whenever GetStatus() changes (a tray host starting or
    // going away, the icon embedded or registered).
    virtual void SetStatusHandler(std::function<void(TrayStatus)> changed) = 0;
};

// The tray the desktop offers: a StatusNotifierItem where a StatusNotifierWatcher is on the session bus
// (or where the program has no X11 display: the item waits for a watcher), an XEmbed status icon on X11
// without a watcher, and an icon that is never shown where there is neither.
std::unique_ptr<ITrayIcon> CreateTrayIcon();

}  // namespace platform::ui
