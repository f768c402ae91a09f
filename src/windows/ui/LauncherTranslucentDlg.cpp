/*
 * Ties the picture window to its companion, sharing one host between them, and keeps it off the
 * screen during a hidden start.
 */
#include "windows/ui/LauncherTranslucentDlg.h"

#include "windows/LauncherLogic.h"
#include "windows/ui/LauncherStandardDlg.h"

namespace windows {

CLauncherTranslucentDlg::CLauncherTranslucentDlg(ILauncherHost& host,
                                                 std::unique_ptr<platform::ui::CImage> picture)
    : skin::CTranslucentDialog(std::move(picture)), m_host(host) {}

std::unique_ptr<skin::CStandardDialog> CLauncherTranslucentDlg::CreateCompanionDialog() {
    auto companion = std::make_unique<CLauncherStandardDlg>(m_host);
    // Must be set before the companion initialises, since its OnInitDialog fails without an owner.
    companion->SetOwner(this);
    return companion;
}

bool CLauncherTranslucentDlg::OnKeyDown(const platform::ui::KeyEvent& key) {
    return ConsumePictureWindowKey(key);
}

bool CLauncherTranslucentDlg::OnBeforeShow() {
    // Started hidden: the launcher waits in the tray and never flashes on screen.
    return !m_host.IsStartHidden();
}

}  // namespace windows
