/*
 * Wraps the platform's tray icon and translates its events into the owner's handlers. Show makes
 * the tray and picture when first needed and adds the icon; Remove takes it away but keeps both
 * for the next Show. CheckShownAfter runs beside this as a single timed test of the tray's status.
 */
#include "windows/ui/TrayPresence.h"

#include <utility>

#include "windows/ui/ProgramIcon.h"

namespace windows {

TrayPresence::TrayPresence(std::string tip, std::string closeTitle, Handlers handlers)
    : m_tip(TrayTip(tip)), m_closeTitle(std::move(closeTitle)), m_handlers(std::move(handlers)) {}

TrayPresence::~TrayPresence() {
    Remove();
}

void TrayPresence::Prepare() {
    if (m_tray) {
        return;
    }
    m_tray = platform::ui::CreateTrayIcon();
    m_tray->SetStatusHandler([this](platform::ui::TrayStatus status) {
        // Each handler is tested before its call, so an owner may leave any of them empty.
        if (status == platform::ui::TrayStatus::kUnavailable && m_handlers.lost) {
            m_handlers.lost();
        }
    });
}

void TrayPresence::Show() {
    Prepare();
    if (!m_icon) {
        m_icon = MakeProgramIcon();
    }
    // Without a picture nothing is added; an icon already there is left as it is.
    if (m_tray->IsAdded() || !m_icon) {
        return;
    }
    platform::ui::ITrayIcon::Handlers handlers;
    handlers.mouse = [this](int iconId, platform::ui::TrayMouse mouse) {
        if (DecideTrayAction(iconId, mouse) == TrayAction::kActivate && m_handlers.activate) {
            m_handlers.activate();
        }
    };
    handlers.menuChosen = [this](int chosen) {
        if (chosen == kTrayMenuClose && m_handlers.close) {
            m_handlers.close();
        }
    };
    handlers.menuClosed = [this] {
        if (m_handlers.menuClosed) {
            m_handlers.menuClosed();
        }
    };
    m_tray->Add(kTrayIconId, *m_icon, m_tip, TrayMenu(m_closeTitle), std::move(handlers));
}

void TrayPresence::Remove() {
    // Stopped first, so a pending check cannot call its fallback for an icon that was removed on
    // purpose.
    m_check.Stop();
    if (m_tray) {
        m_tray->Remove();
    }
}

void TrayPresence::CheckShownAfter(unsigned delayMs, std::function<void()> fallBack) {
    m_check.Start(delayMs, [this, fallBack = std::move(fallBack)] {
        // Stopping the timer in its first run makes this a single check.
        m_check.Stop();
        if (Placement(true) == TrayPlacement::kFallBack) {
            // A copy: the window's answer may start another check, which replaces this closure.
            const std::function<void()> run = fallBack;
            run();
        }
    });
}

}  // namespace windows
