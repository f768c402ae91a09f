#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TrayIcon.h"
#include "windows/TrayDecision.h"

namespace windows {

// A window's icon in the tray, as the launcher (hidden start) and the game window (boss key) both use it:
// the program's icon with the operator's tip and one-item close menu, clicks read by DecideTrayAction,
// and a watch that tells the window when it must put itself back in reach — the tray host went away, or
// no host showed the icon within kTrayWaitMs.
class TrayPresence {
public:
    struct Handlers {
        std::function<void()> activate;    // the icon was clicked or activated by the host
        std::function<void()> close;       // the menu's close item was chosen
        std::function<void()> menuClosed;  // the menu closed (after a choice, or dismissed where told)
        std::function<void()> lost;        // the tray stopped showing the icon
    };

    TrayPresence(std::string tip, std::string closeTitle, Handlers handlers);
    ~TrayPresence();
    TrayPresence(const TrayPresence&) = delete;
    TrayPresence& operator=(const TrayPresence&) = delete;

    // Makes the tray without an icon, so whether a host is there is known before the icon is asked for.
    void Prepare();
    // Adds the icon where it is not added yet (the tray is made first where needed).
    void Show();
    // Removes the icon and stops a pending check.
    void Remove();
    bool IsAdded() const { return m_tray && m_tray->IsAdded(); }
    platform::ui::TrayStatus Status() const {
        return m_tray ? m_tray->GetStatus() : platform::ui::TrayStatus::kUnavailable;
    }
    // Whether a window may hide to the icon now (`waited`: the host has had its kTrayWaitMs).
    TrayPlacement Placement(bool waited) const { return DecideTrayPlacement(Status(), waited); }
    // After `delayMs`, calls `fallBack` when the tray still does not show the icon by then.
    void CheckShownAfter(unsigned delayMs, std::function<void()> fallBack);
    void StopCheck() { m_check.Stop(); }

private:
    std::string m_tip;
    std::string m_closeTitle;
    Handlers m_handlers;
    std::unique_ptr<platform::ui::ITrayIcon> m_tray;
    std::unique_ptr<platform::ui::CImage> m_icon;
    platform::ui::CTimer m_check;
};

}  // namespace windows
