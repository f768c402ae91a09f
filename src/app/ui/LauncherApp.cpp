#include "app/ui/LauncherApp.h"

#include "app/WarmPlayer.h"
#include "app/ui/PackageImages.h"
#include "base/Log.h"
#include "base/MessageBox.h"
#include "config/ProgramName.h"
#include "embed/OperatorAddresses.h"
#include "embed/ui/FlashDialog.h"
#include "embed/ui/ShockwaveFlash.h"
#include "platform/ui/GtkMessageBox.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/TopWindow.h"
#include "platform/web/EngineVersion.h"
#include "platform/web/WebsiteData.h"
#include "prepare/IPrepareHost.h"
#include "prepare/ui/UpdateDlg.h"
#include "windows/ui/GameDialog.h"
#include "windows/ui/LauncherTranslucentDlg.h"
#include "windows/ui/ProgramIcon.h"

namespace app {

namespace {
// How long after the launcher window's run has begun its game player starts.
constexpr unsigned kWarmStartDelayMs = 50;
}  // namespace

LauncherApp::LauncherApp() = default;

LauncherApp::~LauncherApp() {
    // The members go in the order their declaration gives (see the header); no message box shows while
    // they do.
    kolib::SetMessageBox(nullptr);
}

int LauncherApp::Run(int argc, char** argv) {
    if (!InitInstance(argc, argv)) {
        return m_exitCode;
    }
    RunFrontEnd();
    return 0;
}

bool LauncherApp::InitInstance(int argc, char** argv) {
    // The start-up steps read the command line as it was given, before the toolkit takes its options.
    StartupEnvironment environment = CurrentStartupEnvironment(argc, argv);
    m_executablePath = environment.executablePath;

    m_hasDisplay = platform::ui::InitToolkit(&argc, &argv);
    if (m_hasDisplay) {
        m_messageBox = std::make_unique<platform::ui::CGtkMessageBox>();
        kolib::SetMessageBox(m_messageBox.get());
        if (const auto icon = windows::MakeProgramIcon()) {
            platform::ui::SetDefaultWindowIcon(*icon);
        }
    } else {
        kolib::Log(kolib::kLogWarning, "start-up: no display to show windows on (is DISPLAY set?)");
    }

    // The browser-emulation step reads the version of the engine the web areas run on.
    environment.browserVersion = platform::web::EngineVersionText();
    StartupState state = RunWindowlessStartup(m_config, environment, m_services.Suffixes());
    if (!state.ok) {
        m_exitCode = state.exitCode;
        return false;
    }
    m_dataDirectory = state.dataDirectory;
    // Before any web view: each operator's client keeps its pages' and movies' data apart.
    platform::web::SetWebDataFolders(platform::sys::CurrentWebDataFolders(
        config::ProgramName(m_config.GetSettings().initname, m_executablePath)));
    m_decision = state.decision;
    // The movies' HTTP reaches the hosts the operator's settings name freely.
    for (const std::string& address : embed::OperatorAddressesOf(m_config.GetSettings())) {
        m_flash.Gate().AddOperatorAddress(address);
    }
    m_startHidden = state.decision.startHidden;
    if (!DecodePackagePicture(kLauncherPictureEntry, state.launcherPicture, m_launcherPicture, true)) {
        return false;
    }
    if (!m_hasDisplay) {
        kolib::ShowMessage("There is no display to show the launcher on.", "Launcher");
        return false;
    }
    // The HTTP client runs from here on; its answers wait for the completion dispatch of the loading
    // window (or the file service), so the version answer is handled once the game flow starts.
    m_services.StartHttpClient();
    m_router = std::make_unique<CRequestRouter>(m_services.HttpClient());
    m_updater = std::make_unique<SelfUpdater>(state.updater, *m_router);
    m_router->SetUpdater(m_updater.get());
    m_updater->StartVersionCheck();
    return true;
}

void LauncherApp::SubmitRequest(int type, const std::string& url) {
    if (type == prepare::kRequestNotice) {
        m_flash.Gate().AddOperatorAddress(url);  // the game parameters' asynUrl
    }
    if (m_router) {
        m_router->SubmitRequest(type, url);
    }
}

int LauncherApp::RunFrontEnd() {
    switch (m_decision.frontEnd) {
        case FrontEnd::kGameWindow:
            SetGameAddress(m_decision.gameAddress);
            kolib::Log(kolib::kLogInfo, "front end: game window");
            return RunGameWindow();
        case FrontEnd::kFlashLauncher: {
            kolib::Log(kolib::kLogInfo, "front end: Flash launcher");
            m_flashDialog = std::make_unique<embed::CFlashDialog>(*this, m_flash);
            const int result = m_flashDialog->DoModal();
            kolib::Log(kolib::kLogInfo, "Flash launcher ended with %d", result);
            return result;
        }
        case FrontEnd::kLauncherWindow:
            break;
    }
    return ShowLauncher();
}

int LauncherApp::ShowLauncher() {
    if (!m_launcher) {
        if (!m_launcherPicture) {
            kolib::Log(kolib::kLogWarning, "front end: the launcher window has already been used");
            return -1;
        }
        m_launcher = std::make_unique<windows::CLauncherTranslucentDlg>(*this, std::move(m_launcherPicture));
    }
    kolib::Log(kolib::kLogInfo, "front end: launcher window");
    // The game's player starts while the player reads the launcher's page, so that it is running by the
    // time the game's files are ready.
    ApplyWarmAction(m_warmPlan.OnLauncherShown(m_config.GetSettings().links, m_startHidden), true);
    m_launcherRunning = true;
    m_gameFlowRequested = false;
    const int result = m_launcher->DoModal();
    m_launcherRunning = false;
    const bool playing = m_gameFlowRequested;
    m_gameFlowRequested = false;
    kolib::Log(kolib::kLogInfo, "launcher window ended with %d", result);
    ApplyWarmAction(m_warmPlan.OnLauncherEnded(playing), false);
    if (!playing) {
        return result;
    }
    // The launcher's pages and their web process go before the game runs: nothing shows them again.
    m_launcher.reset();
    RunGameFlowNow();
    return result;
}

void LauncherApp::SetStartHidden(bool hidden) {
    m_startHidden = hidden;
    if (!hidden && m_launcherRunning) {
        ApplyWarmAction(m_warmPlan.OnLauncherLeftTray(), true);
    }
}

void LauncherApp::ApplyWarmAction(CWarmPlayerPlan::Action action, bool onceShown) {
    switch (action) {
        case CWarmPlayerPlan::Action::kStart:
            if (onceShown) {
                // Making the player's web view takes a moment of this thread: the window shows first.
                m_warmStart.Start(kWarmStartDelayMs, [this] {
                    m_warmStart.Stop();
                    StartWarmFlash();
                });
            } else {
                StartWarmFlash();
            }
            break;
        case CWarmPlayerPlan::Action::kDrop:
            m_warmStart.Stop();
            m_warmFlash.reset();
            kolib::Log(kolib::kLogInfo, "game player: no game follows; the player started ahead has ended");
            break;
        case CWarmPlayerPlan::Action::kNothing:
            break;
    }
}

void LauncherApp::StartWarmFlash() {
    m_warmStart.Stop();
    if (m_warmFlash || !m_warmPlan.IsRunning()) {
        return;
    }
    m_warmFlash = std::make_unique<embed::CShockwaveFlash>(m_flash);
    if (m_warmFlash->CreateWarm()) {
        kolib::Log(kolib::kLogInfo, "game player: starting ahead of the game");
    } else {
        kolib::Log(kolib::kLogWarning, "game player: could not start ahead of the game");
        m_warmFlash.reset();
        m_warmPlan.OnPlayerTaken();
    }
}

void LauncherApp::SetGameAddress(const std::string& address) {
    m_gameAddress = address;
    m_flash.Gate().AddOperatorAddress(address);
    kolib::Log(kolib::kLogInfo, "game address: %s", address.c_str());
}

int LauncherApp::RunGameWindow() {
    if (!m_gameWindow) {
        m_gameWindow = std::make_unique<windows::CGameDialog>(*this, m_flash);
        if (!m_gameWindow->Create()) {
            kolib::Log(kolib::kLogWarning, "game window: built only in part");
        }
    }
    const int result = m_gameWindow->DoModal();
    kolib::Log(kolib::kLogInfo, "game window ended with %d", result);
    return result;
}

int LauncherApp::RunGameFlow() {
    if (m_launcherRunning) {
        // Asked from the launcher's page while the launcher closes: the flow runs once it has closed.
        m_gameFlowRequested = true;
        return 0;
    }
    return RunGameFlowNow();
}

int LauncherApp::RunGameFlowNow() {
    if (!m_loadingWindow) {
        m_loadingWindow =
            std::make_unique<prepare::UpdateDlg>(*this, m_services.HttpClient(), m_services.Files(),
                                                 m_services.Dictionary(), m_services.Suffixes());
    }
    if (m_router) {
        m_router->SetPrepareSink(m_loadingWindow.get());
    }
    // The player starts while the files come (unless the launcher started it already): the game window
    // then opens on a running player.
    ApplyWarmAction(m_warmPlan.OnLoadingStarted(), false);
    m_loadingWindow->SetGameUrl(m_gameAddress);
    kolib::Log(kolib::kLogInfo, "game flow: loading window for %s", m_gameAddress.c_str());
    const int result = m_loadingWindow->DoModal();
    ApplyWarmAction(m_warmPlan.OnLoadingEnded(m_startGame), false);
    if (!m_startGame) {
        kolib::Log(kolib::kLogInfo, "game flow: the loading window ended with %d; no game", result);
        return result;
    }
    return RunGameWindow();
}

void LauncherApp::SetCdnAddress(const std::string& address) {
    m_cdnAddress = address;
    m_flash.Gate().AddOperatorAddress(address);
    // A running file service downloads from the new address from now on.
    m_services.Files().SetResourceBase(address);
}

std::unique_ptr<embed::CShockwaveFlash> LauncherApp::TakeWarmFlash() {
    StartWarmFlash();  // one whose start is still due starts now
    m_warmPlan.OnPlayerTaken();
    if (m_warmFlash) {
        kolib::Log(kolib::kLogInfo, "game player: handed to the game window (%s)",
                   m_warmFlash->Control().IsPlayerRunning() ? "running" : "still starting");
    }
    return std::move(m_warmFlash);
}

std::unique_ptr<platform::ui::CImage> LauncherApp::LoadPackageImage(const std::string& name) {
    std::unique_ptr<platform::ui::CImage> image;
    app::LoadPackageImage(m_config, name, image);
    return image;
}

}  // namespace app
