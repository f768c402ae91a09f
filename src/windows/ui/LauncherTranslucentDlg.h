/*
 * Declares a picture window that supplies its own companion dialog, key handling and show decision
 * to the skin's dialog class.
 */
#pragma once

#include <memory>

#include "skin/ui/TranslucentDialog.h"
#include "windows/ui/LauncherHost.h"

namespace windows {

// The launcher's picture window ("config/main1.png"); its companion carries every control.
class CLauncherTranslucentDlg : public skin::CTranslucentDialog {
public:
    CLauncherTranslucentDlg(ILauncherHost& host, std::unique_ptr<platform::ui::CImage> picture);
    ~CLauncherTranslucentDlg() override = default;

protected:
    std::unique_ptr<skin::CStandardDialog> CreateCompanionDialog() override;
    void InitRenderChildren() override {}
    bool OnKeyDown(const platform::ui::KeyEvent& key) override;
    bool OnBeforeShow() override;

private:
    // Held by reference and passed on to the companion, so the host must outlive both windows.
    ILauncherHost& m_host;
};

}  // namespace windows
