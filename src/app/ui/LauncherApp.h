#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/RequestRouter.h"
#include "app/SelfUpdater.h"
#include "app/Services.h"
#include "app/Startup.h"
#include "app/WarmPlayer.h"
#include "config/LauncherConfig.h"
#include "embed/FlashLauncherHost.h"
#include "platform/flash/ui/FlashServices.h"
#include "platform/ui/Image.h"
#include "platform/ui/Timer.h"
#include "prepare/ui/LoadingHost.h"
#include "windows/ui/GameHost.h"
#include "windows/ui/LauncherHost.h"

namespace windows {
class CLauncherTranslucentDlg;
class CGameDialog;
}  // namespace windows
namespace platform::ui {
class CGtkMessageBox;
}
namespace prepare {
class UpdateDlg;
}
namespace embed {
class CShockwaveFlash;
class CFlashDialog;
}  // namespace embed

namespace app {

// The application object: runs start-up, chooses and runs the front end, and holds the state the windows
// share (game address, game parameters, CDN address, data directory, start-game flag, start-hidden
// state). It owns the services the windows share (Services, FlashServices) and hands them to the windows
// it makes. The program's main makes one and runs it; destroying it is the program's shutdown.
class LauncherApp : public windows::ILauncherHost,
                    public windows::IGameHost,
                    public prepare::ILoadingHost,
                    public embed::IFlashLauncherHost {
public:
    LauncherApp();
    ~LauncherApp() override;
    LauncherApp(const LauncherApp&) = delete;
    LauncherApp& operator=(const LauncherApp&) = delete;

    // Start-up, the front end's modal run and the clean-up; answers the process exit code.
    int Run(int argc, char** argv);

    config::LauncherConfig& GetConfig() { return m_config; }
    const config::Settings& GetSettings() const override { return m_config.GetSettings(); }
    std::unique_ptr<platform::ui::CImage> LoadPackageImage(const std::string& name) override;

    void SetGameAddress(const std::string& address) override;
    const std::string& GetGameAddress() const { return m_gameAddress; }
    // Asked by the launcher's page, the game flow runs once the launcher window has closed.
    int RunGameFlow() override;
    int ShowLauncher() override;
    bool ReadPackageEntry(const std::string& name, std::vector<uint8_t>& out) override {
        return m_config.ReadPackageEntry(name, out);
    }
    bool IsStartHidden() const override { return m_startHidden; }
    // Leaving the tray starts the game's player ahead of the game (see CWarmPlayerPlan).
    void SetStartHidden(bool hidden) override;
    void SetStartGame() override { m_startGame = true; }
    std::string GetDataDirectory() const override { return m_dataDirectory; }
    void SetGameParams(const std::string& text) override { m_gameParams = text; }
    std::string GetGameParams() const override { return m_gameParams; }
    void SetCdnAddress(const std::string& address) override;
    std::string GetCdnAddress() const override { return m_cdnAddress; }
    // The loading window owns the dictionary-ready flag.
    void SetDictionaryReady() override {}
    void SetFileServicePort(int port) override { m_fileServicePort = port; }
    int GetFileServicePort() const override { return m_fileServicePort; }
    int OpenFileServiceConnection() override { return m_services.Files().OpenConnection(); }
    std::unique_ptr<embed::CShockwaveFlash> TakeWarmFlash() override;
    std::string GetExecutablePath() const override { return m_executablePath; }
    // A GET whose answer comes back through the HTTP client's completion dispatch, routed by `type`.
    void SubmitRequest(int type, const std::string& url) override;

private:
    // Answers false when start-up ends the process (its message has been shown).
    bool InitInstance(int argc, char** argv);
    int RunFrontEnd();
    // Runs the game window, made on first use; answers its result.
    int RunGameWindow();
    // The loading window, then the game window when it prepared the game.
    int RunGameFlowNow();
    // Does what the plan answered; a start `onceShown` waits for the window that shows to be on screen.
    void ApplyWarmAction(CWarmPlayerPlan::Action action, bool onceShown);
    void StartWarmFlash();

    // Shutdown is the destruction of the members below, in the reverse of their order here:
    //  1. m_services: the file service first (its data thread runs the HTTP completion dispatch, which
    //     hands answers through the router to the loading window and the updater, so it must have ended
    //     before any of them goes), then the HTTP client (see Services). No main loop runs from here on,
    //     so nothing touches a service while the windows below are destroyed.
    //  2. the windows, while the toolkit is still there, the game's Flash controls among them; the
    //     updater before the launcher window.
    //  3. the router, which the updater submits through.
    //  4. m_flash, once no Flash control is left.
    //  5. the launcher picture and the message box.
    config::LauncherConfig m_config;
    std::unique_ptr<platform::ui::CGtkMessageBox> m_messageBox;
    std::unique_ptr<platform::ui::CImage> m_launcherPicture;
    platform::flash::FlashServices m_flash;
    std::unique_ptr<CRequestRouter> m_router;
    std::unique_ptr<windows::CLauncherTranslucentDlg> m_launcher;
    std::unique_ptr<SelfUpdater> m_updater;
    // The game window's Flash control, started ahead of the game (while the launcher window shows or
    // the loading window prepares the game) as m_warmPlan decides.
    std::unique_ptr<embed::CShockwaveFlash> m_warmFlash;
    CWarmPlayerPlan m_warmPlan;
    platform::ui::CTimer m_warmStart;
    std::unique_ptr<prepare::UpdateDlg> m_loadingWindow;
    std::unique_ptr<windows::CGameDialog> m_gameWindow;
    std::unique_ptr<embed::CFlashDialog> m_flashDialog;
    bool m_launcherRunning = false;
    bool m_gameFlowRequested = false;
    int m_fileServicePort = 0;
    FrontEndDecision m_decision;
    std::string m_executablePath;
    std::string m_gameAddress;
    std::string m_gameParams;
    std::string m_cdnAddress;
    std::string m_dataDirectory;
    bool m_startGame = false;
    bool m_startHidden = false;
    bool m_hasDisplay = false;
    int m_exitCode = 1;  // when start-up ends the process
    // Last, so that it goes first (see above).
    Services m_services;
};

}  // namespace app
