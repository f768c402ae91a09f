#pragma once

#include <memory>
#include <string>

#include "config/PackageEntries.h"
#include "embed/FlashEvents.h"
#include "embed/FlashLauncherHost.h"
#include "embed/FlashLauncherInput.h"
#include "embed/FlashLauncherLogic.h"
#include "embed/ui/ShockwaveFlash.h"
#include "platform/sys/CrashPolicy.h"
#include "platform/ui/TopWindow.h"

namespace embed {

// The control id of the launcher movie.
inline constexpr int kLauncherMovieId = 500;
// The package entry of the launcher movie.
inline constexpr const char* kLauncherMovieEntry = config::kLauncherMovieEntry;

// The Flash launcher: a borderless window as large as the screen that plays the package's launcher movie
// with its white pixels see-through and click-through, so the movie can draw a launcher of any shape
// anywhere on the screen. The movie closes or minimises it, opens the configured links in the user's
// browser, or ends the intro and moves on to the skinned launcher window.
//
// Enter and Escape mean nothing to this window (it has no default or cancel action): they go to the
// movie. Right presses and the moves of a left-button drag are kept from the movie.
class CFlashDialog : public platform::ui::CTopWindow, public IFlashEventSink {
public:
    // `flash` (not owned) serves the window's Flash control and must outlive the window.
    CFlashDialog(IFlashLauncherHost& host, platform::flash::FlashServices& flash);
    ~CFlashDialog() override;

    // Builds the window on first use and runs it until the movie ends it (or the window system closes
    // it: cancel). Answers kResultOk or kResultCancel.
    int DoModal();

    CShockwaveFlash* Flash() { return m_flash.get(); }

    void OnFlashCall(int controlId, const std::string& request) override;
    void OnFSCommand(int controlId, const std::string& command, const std::string& args) override;
    // The launcher movie's player stopped for good: a fresh one plays the movie again at once, or, when
    // it stopped soon after the last start, the user is asked whether to start it again or quit.
    void OnFlashCrash(int controlId, const std::string& cause) override;

private:
    void InitDialog();
    // Creates the Flash control over the whole window and starts the launcher movie in it.
    void StartMovie();
    void Carry(const LauncherDecision& decision);
    void OpenLink(int link);
    // Closes the dialog with the OK result (it has no owner window to close first).
    void CloseDialog();
    bool FilterPointer(platform::flash::CFlashView::PointerEvent event, int button);

    IFlashLauncherHost& m_host;
    platform::flash::FlashServices& m_flashServices;
    std::unique_ptr<CShockwaveFlash> m_flash;
    CFlashLauncherInput m_input;
    platform::sys::CCrashPolicy m_crashes;
};

}  // namespace embed
