#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform::ui {

class CImage;

// What the user did to the tray icon, in the terms the windows decide on.
enum class TrayMouse { kLeftUp, kLeftDoubleClick, kRightUp, kOther };

// An icon in the notification area with a tip; it reports clicks to its handler. Needs a tray host on
// the desktop: without one the icon is kept but cannot be seen.
class ITrayIcon {
public:
    using Handler = std::function<void(int iconId, TrayMouse mouse)>;
    virtual ~ITrayIcon() = default;
    virtual void Add(int iconId, const CImage& icon, const std::string& tip, Handler handler) = 0;
    virtual void Remove() = 0;
    virtual bool IsAdded() const = 0;
    // Whether a tray host shows the icon.
    virtual bool IsEmbedded() const = 0;
};

std::unique_ptr<ITrayIcon> CreateTrayIcon();

}  // namespace platform::ui
