/*
 * Builds the launcher's buttons and HTML areas from the link records and then reacts to what the
 * pages, the keyboard and the tray report. The first area drives the launcher: its first completed
 * page ends the loading text and shows the areas, and a game link in it closes the dialog and runs
 * the game. A hidden start takes another path, in which OnBeforeShow refuses to show the window
 * and leaves it to the tray icon or a timed check to bring it back. The host's start-hidden flag
 * ties these together, and m_tray exists just after AddTrayIcon.
 */
#include "windows/ui/LauncherStandardDlg.h"

#include "base/Log.h"
#include "platform/ui/GtkMessageBox.h"
#include "skin/ui/TranslucentDialog.h"
#include "windows/LauncherLogic.h"

namespace windows {

using platform::ui::CImage;
using platform::ui::Rect;

CLauncherStandardDlg::CLauncherStandardDlg(ILauncherHost& host) : m_host(host) {}

CLauncherStandardDlg::~CLauncherStandardDlg() {
    ReleaseControls();
}

// Needs the owner to be set beforehand and answers false without one. A later failure also answers
// false but leaves the controls built so far in their lists, where ReleaseControls finds them.
bool CLauncherStandardDlg::OnInitDialog() {
    m_completions = 0;
    skin::CTranslucentDialog* owner = GetOwner();
    if (owner == nullptr) {
        return false;
    }
    const config::Settings& settings = m_host.GetSettings();
    SetTitle(settings.title);
    owner->SetTitle(settings.title);

    const Rect text = platform::ui::MeasureText(settings.logintexts, m_textFont);
    // Takes its place from the settings and its size from the measured text; CollectPaintedAreas
    // reports it until the first page is complete.
    m_loadingTextArea = Rect{settings.loginTextX, settings.loginTextY, text.width, text.height};

    for (const LauncherControlPlan& item : PlanLauncherControls(settings.links)) {
        const config::LinkRecord& link = settings.links[item.record];
        if (item.kind == LauncherControlPlan::Kind::kButton) {
            std::unique_ptr<CImage> normal = m_host.LoadPackageImage(item.normalPicture);
            if (!normal) {
                return false;
            }
            auto button = std::make_unique<skin::CxSkinButton>();
            // The button is as large as its normal picture: a 40 x 20 picture for a link at 10, 5
            // gives the bounds 10, 5, 40, 20.
            const Rect bounds{link.x, link.y, normal->Width(), normal->Height()};
            if (!button->Create(this, "", bounds, item.controlId, true)) {
                return false;
            }
            button->SetLinkUrl(link.url);
            button->SetButtonType(link.type);
            // Kept because the unique_ptr is empty after the move into m_buttons, while the
            // pictures are set further down.
            skin::CxSkinButton* made = button.get();
            m_buttons.push_back(std::move(button));
            std::unique_ptr<CImage> pressed = m_host.LoadPackageImage(item.pressedPicture);
            if (!pressed) {
                // Building stops here; the button stays as a plain face that still works.
                return false;
            }
            made->SetStateImages(std::move(normal), std::move(pressed), nullptr, nullptr, nullptr, nullptr,
                                 skin::CxSkinButton::kDrawNatural);
        } else {
            auto area = std::make_unique<embed::CWebBrowserEx>();
            embed::CWebBrowserEx* view = area.get();
            // Stored before Create, unlike a button, so ReleaseControls also calls DestroyControl
            // on an area whose Create failed.
            m_areas.push_back(std::move(area));
            if (!view->Create(this, item.bounds, item.controlId, false)) {
                return false;
            }
            const int id = item.controlId;
            // The id is captured by value so that both handlers can tell the first area from the
            // others.
            view->SetBeforeNavigateHandler([this, id](const std::string& url) { OnBeforeNavigate(id, url); });
            view->SetPageCompleteHandler([this, id](const std::string& url) { OnDocumentComplete(id, url); });
            // The tailoring is in place before the first load, so the area goes straight to its page: an
            // empty page loaded first would complete at once and end the loading text too early.
            view->AttachUIController();
            view->Navigate(link.url);
        }
    }
    kolib::Log(kolib::kLogInfo, "launcher: %zu link buttons, %zu HTML areas", m_buttons.size(),
               m_areas.size());
    return true;
}

// Destroys each control before its object is freed. Emptying the lists and the tray makes a second
// call harmless, which matters because the destructor calls this too.
void CLauncherStandardDlg::ReleaseControls() {
    for (auto& button : m_buttons) {
        button->DestroyControl();
    }
    m_buttons.clear();
    for (auto& area : m_areas) {
        area->DestroyControl();
    }
    m_areas.clear();
    m_tray.reset();
}

void CLauncherStandardDlg::OnDocumentComplete(int id, const std::string& /*url*/) {
    // Only the first area speaks for the launcher.
    if (id != kHtmlAreaIdBase) {
        return;
    }
    ++m_completions;
    // Just the first completion changes the window; later ones, such as those after a reload, are
    // merely counted.
    if (m_completions == 1) {
        // Set before UpdateShape, because CollectPaintedAreas stops reporting the text area, and
        // OnPaint stops drawing it, as soon as this is true.
        m_pageLoaded = true;
        for (auto& area : m_areas) {
            area->SetVisible(true);
        }
        kolib::Log(kolib::kLogInfo, "launcher: first page complete, HTML areas shown");
        UpdateShape();
    }
}

void CLauncherStandardDlg::OnBeforeNavigate(int id, const std::string& url) {
    if (id != kHtmlAreaIdBase) {
        return;
    }
    // An address that is no game link gives no value, and the navigation is left alone.
    const std::optional<std::string> address = GameAddressFromUrl(url, m_host.GetSettings().gameheader);
    if (!address) {
        return;
    }
    kolib::Log(kolib::kLogInfo, "launcher: game link %s, game address %s", url.c_str(), address->c_str());
    // The host must have the address before RunGameFlow starts, and the dialog is ended with OnOK
    // ahead of that.
    m_host.SetGameAddress(*address);
    OnOK();
    m_host.RunGameFlow();
}

void CLauncherStandardDlg::OnPaint(platform::ui::Canvas& canvas) {
    if (m_pageLoaded) {
        return;
    }
    const config::Settings& settings = m_host.GetSettings();
    // A local copy, since Text takes the background by pointer.
    const uint32_t background = kLoadingTextBackground;
    canvas.Text(settings.logintexts, m_textFont, settings.loginTextX, settings.loginTextY, kLoadingTextColour,
                &background);
}

void CLauncherStandardDlg::CollectPaintedAreas(std::vector<Rect>& areas) const {
    if (!m_pageLoaded && !m_loadingTextArea.Empty()) {
        areas.push_back(m_loadingTextArea);
    }
}

bool CLauncherStandardDlg::OnKeyDown(const platform::ui::KeyEvent& key) {
    if (FilterCompanionKey(key) == CompanionKeyAction::kReload) {
        Reload();
        return true;
    }
    return false;
}

void CLauncherStandardDlg::Reload() {
    // Each area loads its own record's page again.
    for (const auto& [area, url] : PlanReload(m_host.GetSettings().links, m_areas.size())) {
        kolib::Log(kolib::kLogInfo, "launcher: reload area %zu with %s", area, url.c_str());
        m_areas[area]->Navigate(url);
    }
}

// Answers whether the window may appear now. A hidden start answers false, after the icon has been
// asked for and the check has been set.
bool CLauncherStandardDlg::OnBeforeShow() {
    if (!m_host.IsStartHidden()) {
        return true;
    }
    // Must come first: it makes m_tray, which is used below without a test.
    AddTrayIcon();
    Hide();
    if (GetOwner() != nullptr) {
        GetOwner()->Hide();
    }
    // A desktop without a tray (or one that never shows the icon) would leave the launcher out of reach:
    // without a tray host it shows at once, otherwise once the host has had its time.
    const bool trayHost = m_tray->Placement(false) == TrayPlacement::kHide;
    // Even without a tray host the fallback goes through the timer, with a delay of 1 ms, instead
    // of being called from inside this method.
    m_tray->CheckShownAfter(trayHost ? kTrayWaitMs : 1, [this] { LeaveHiddenStart(); });
    return false;
}

void CLauncherStandardDlg::LeaveHiddenStart() {
    // Both the timed check and the lost tray lead here, and the host may also vanish after the
    // user has opened the launcher. Once the flag is cleared, a further call does nothing.
    if (!m_host.IsStartHidden()) {
        return;
    }
    kolib::Log(kolib::kLogWarning, "launcher: no tray shows the icon; showing the window instead");
    // Cleared before ShowPair, because OnBeforeShow of both windows refuses to show while it is
    // set.
    m_host.SetStartHidden(false);
    if (m_tray) {
        m_tray->Remove();
    }
    ShowPair();
}

void CLauncherStandardDlg::OnCommand(int id) {
    switch (id) {
        case kLinkButtonIdBase + kLinkMinimise:
            kolib::Log(kolib::kLogInfo, "launcher: minimise");
            Minimise();
            if (GetOwner() != nullptr) {
                GetOwner()->Minimise();
            }
            break;
        // The close button asks first and ends the dialog with OnOK if the user agrees; the tray
        // menu below closes without asking, through OnCancel.
        case kLinkButtonIdBase + kLinkClose: {
            const config::Settings& settings = m_host.GetSettings();
            const std::string caption = ConfirmationCaption(settings.initname, m_host.GetExecutablePath());
            if (platform::ui::AskOkCancel(this, settings.closeMsg, caption)) {
                kolib::Log(kolib::kLogInfo, "launcher: closed by the user");
                OnOK();
            }
            break;
        }
        case kTrayMenuClose:
            kolib::Log(kolib::kLogInfo, "launcher: closed from the tray menu");
            OnCancel();
            break;
        default:
            break;
    }
}

void CLauncherStandardDlg::AddTrayIcon() {
    if (!m_tray) {
        TrayPresence::Handlers handlers;
        handlers.activate = [this] { LeaveTray(); };
        // Sent as a command, so closing from the tray is handled in OnCommand with the buttons.
        handlers.close = [this] { SendCommand(kTrayMenuClose); };
        // A tray host that goes away while the launcher waits in it must not take the launcher with it.
        handlers.lost = [this] { LeaveHiddenStart(); };
        const config::Settings& settings = m_host.GetSettings();
        m_tray = std::make_unique<TrayPresence>(settings.notityTitle, settings.notifyCloseTitle,
                                                std::move(handlers));
    }
    // The presence and its handlers are made once; a repeated call just asks for the icon again,
    // which Show ignores while it is added.
    m_tray->Show();
}

void CLauncherStandardDlg::ShowPair() {
    if (GetOwner() != nullptr) {
        GetOwner()->Show();
    }
    Show();
}

void CLauncherStandardDlg::LeaveTray() {
    kolib::Log(kolib::kLogInfo, "launcher: leaving the tray");
    m_host.SetStartHidden(false);
    ShowPair();
    if (m_tray) {
        // Also stops the check that OnBeforeShow started, so it cannot fire after the user has
        // opened the launcher.
        m_tray->Remove();
    }
}

}  // namespace windows
