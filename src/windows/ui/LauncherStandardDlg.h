#pragma once

#include <memory>
#include <string>
#include <vector>

#include "embed/ui/WebBrowserEx.h"
#include "platform/ui/Text.h"
#include "skin/ui/SkinButton.h"
#include "skin/ui/StandardDialog.h"
#include "windows/LauncherLogic.h"
#include "windows/ui/LauncherHost.h"
#include "windows/ui/TrayPresence.h"

namespace windows {

// The launcher's companion: link buttons and HTML areas laid out from the link records, the loading text
// until the first page has loaded, the tray icon while the launcher starts hidden, and the game start
// when a page navigates to a game link.
class CLauncherStandardDlg : public skin::CStandardDialog {
public:
    explicit CLauncherStandardDlg(ILauncherHost& host);
    ~CLauncherStandardDlg() override;

    void ReleaseControls() override;

    bool IsPageLoaded() const { return m_pageLoaded; }
    int Completions() const { return m_completions; }
    size_t ButtonCount() const { return m_buttons.size(); }
    size_t HtmlAreaCount() const { return m_areas.size(); }

protected:
    bool OnInitDialog() override;
    void OnPaint(platform::ui::Canvas& canvas) override;
    bool OnKeyDown(const platform::ui::KeyEvent& key) override;
    bool OnBeforeShow() override;
    void OnCommand(int id) override;
    void CollectPaintedAreas(std::vector<platform::ui::Rect>& areas) const override;

private:
    void OnBeforeNavigate(int id, const std::string& url);
    void OnDocumentComplete(int id, const std::string& url);
    void AddTrayIcon();
    // The icon was clicked: the launcher shows itself and the icon goes.
    void LeaveTray();
    void ShowPair();
    // Ends a hidden start that no tray shows: the launcher shows itself and the icon goes.
    void LeaveHiddenStart();
    void Reload();

    ILauncherHost& m_host;
    std::vector<std::unique_ptr<skin::CxSkinButton>> m_buttons;
    std::vector<std::unique_ptr<embed::CWebBrowserEx>> m_areas;
    int m_completions = 0;
    bool m_pageLoaded = false;
    platform::ui::FontSpec m_textFont{kLoadingTextHeight, true};
    platform::ui::Rect m_loadingTextArea;
    // Made by a hidden start: the launcher waits in it.
    std::unique_ptr<TrayPresence> m_tray;
};

}  // namespace windows
