/*
 * Runs a modal, screen-sized window whose content is a Flash movie, and lets that movie steer it.
 * DoModal builds the window and starts the movie; after that, control comes back through the event
 * sink's callbacks, where a call or command from the movie becomes a LauncherDecision that Carry
 * performs. Ending the modal run is how a result reaches DoModal's caller. A stopped player is
 * reported through the same sink and leads to StartMovie again with a new control, so StartMovie
 * has to work for the first start and for later ones.
 */
#include "embed/ui/FlashDialog.h"

#include <vector>

#include "base/Log.h"
#include "base/Tick.h"
#include "base/string/WebAddress.h"
#include "platform/ui/DefaultHandler.h"
#include "platform/ui/GtkMessageBox.h"
#include "platform/ui/Toolkit.h"

namespace embed {

CFlashDialog::CFlashDialog(IFlashLauncherHost& host, platform::flash::FlashServices& flash)
    : m_host(host), m_flashServices(flash), m_flash(std::make_unique<CShockwaveFlash>(flash)) {}

CFlashDialog::~CFlashDialog() {
    // The control is a child of this window, and its handlers hold a plain pointer to it. Members
    // are destroyed only after the destructor's body, so without this reset the control would
    // outlast the window it sits in.
    m_flash.reset();
    DestroyWindow();
}

int CFlashDialog::DoModal() {
    if (!IsCreated()) {
        InitDialog();
    }
    // When InitDialog could not make the window, the answer is cancel and no modal run begins.
    return IsCreated() ? RunModal() : platform::ui::kResultCancel;
}

void CFlashDialog::InitDialog() {
    // The primary monitor's whole rectangle, its origin included.
    const platform::ui::Rect bounds = platform::ui::GetScreenArea();
    const std::string& title = m_host.GetSettings().title;
    platform::ui::WindowOptions options;
    options.bounds = bounds;
    options.title = title;
    options.transparent = true;
    if (!CreateWindow(options)) {
        kolib::LogError(0, "flash launcher: no window");
        return;
    }
    if (!m_flash) {
        return;
    }
    StartMovie();
}

void CFlashDialog::StartMovie() {
    const platform::ui::Rect bounds = GetBounds();
    const std::string& title = m_host.GetSettings().title;
    // The movie's white is the window's see-through part; without a player the window shows nothing.
    m_flash->Control().SetWhiteTransparent(true);
    m_flash->Control().SetPointerFilter([this](platform::flash::CFlashView::PointerEvent event, int button) {
        return FilterPointer(event, button);
    });
    // The control is placed relative to the window's own corner, not the screen's: a window at
    // (1920, 0) of 1280 by 1024 gives {0, 0, 1280, 1024}.
    const platform::ui::Rect whole{0, 0, bounds.width, bounds.height};
    m_flash->Create(title, true, whole, this, kLauncherMovieId);

    std::vector<uint8_t> movie;
    // A control whose player did not start needs no test of its own here: LoadMovieFromMemory
    // refuses it, which ends in the warning below.
    if (m_host.ReadPackageEntry(kLauncherMovieEntry, movie)) {
        // The bytes go to the control from memory; the movie is never written out.
        if (!LoadMovieFromMemory(m_flash.get(), movie.data(), static_cast<uint32_t>(movie.size()))) {
            kolib::Log(kolib::kLogWarning, "flash launcher: the movie could not be loaded");
        }
    }
    m_flash->Control().SetBounds(whole);
}

void CFlashDialog::OnFlashCrash(int controlId, const std::string& cause) {
    if (controlId != kLauncherMovieId) {
        return;
    }
    const bool restarting = m_crashes.OnCrash(static_cast<uint32_t>(kolib::GetTickMs())) ==
                            platform::sys::CrashResponse::kRestart;
    kolib::LogError(0, "flash launcher: the launcher movie stopped: %s; %s", cause.c_str(),
                    restarting ? "starting it again" : "it stopped soon after the last start: asking");
    // Nothing carries over from the stopped player: StartMovie sets transparency, pointer filter
    // and event handlers on the new control from the beginning.
    m_flash = std::make_unique<CShockwaveFlash>(m_flashServices);
    // A window whose white is see-through shows nothing at all without its movie: the question comes
    // first, and without a movie the launcher ends as its own quit would end it.
    if (!restarting &&
        !platform::ui::AskOkCancel(this, "The launcher stopped unexpectedly again.\nStart it again?",
                                   m_host.GetSettings().title)) {
        EndModal(platform::ui::kResultCancel);
        return;
    }
    StartMovie();
}

bool CFlashDialog::FilterPointer(platform::flash::CFlashView::PointerEvent event, int button) {
    using Pointer = CFlashLauncherInput::Pointer;
    using Event = platform::flash::CFlashView::PointerEvent;
    // Whatever is neither a press nor a release counts as a move.
    const Pointer pointer = event == Event::kPress     ? Pointer::kPress
                            : event == Event::kRelease ? Pointer::kRelease
                                                       : Pointer::kMove;
    return m_input.Swallow(pointer, button);
}

void CFlashDialog::OnFlashCall(int controlId, const std::string& request) {
    if (controlId != kLauncherMovieId) {
        return;
    }
    const LauncherDecision decision = DecideLauncherCall(request, m_host.GetSettings().links.size());
    // The temporary string behind c_str() lives until the whole Log statement ends, so the pointer
    // stays valid during the call.
    kolib::Log(kolib::kLogInfo, "flash launcher: call %s -> %d",
               LauncherCallName(request).value_or("").c_str(), static_cast<int>(decision.command));
    Carry(decision);
}

void CFlashDialog::OnFSCommand(int controlId, const std::string& command, const std::string& args) {
    if (controlId != kLauncherMovieId) {
        return;
    }
    // Only the command decides; its arguments go no further than the log.
    const LauncherDecision decision = DecideLauncherCommand(command);
    kolib::Log(kolib::kLogInfo, "flash launcher: command %s (%s) -> %d", command.c_str(), args.c_str(),
               static_cast<int>(decision.command));
    Carry(decision);
}

// Closing and ending the intro finish the run with OK, quitting with cancel, so DoModal's caller
// can tell a quit from the other two.
void CFlashDialog::Carry(const LauncherDecision& decision) {
    switch (decision.command) {
        case LauncherCommand::kNothing:
            break;
        case LauncherCommand::kOpenLink:
            OpenLink(decision.link);
            break;
        case LauncherCommand::kClose:
            CloseDialog();
            break;
        case LauncherCommand::kQuit:
            EndModal(platform::ui::kResultCancel);
            break;
        case LauncherCommand::kMinimise:
            Minimise();
            break;
        case LauncherCommand::kEnd:
            if (m_flash) {
                m_flash->Stop();
            }
            CloseDialog();
            // The launcher window runs inside the movie's call; the dialog's own run returns after it.
            m_host.ShowLauncher();
            break;
    }
}

void CFlashDialog::OpenLink(int link) {
    const auto& links = m_host.GetSettings().links;
    // Links count from 1: with three links, 1 opens links[0], 3 opens links[2], and 0 or 4 does
    // nothing.
    if (link < 1 || static_cast<size_t>(link) > links.size()) {
        return;
    }
    const std::string& url = links[static_cast<size_t>(link) - 1].url;
    // A movie decides which link opens: only web addresses go to the default handler.
    if (!kolib::string::IsWebAddress(url)) {
        kolib::Log(kolib::kLogWarning, "flash launcher: link %d (%s) is not a web address; not opened", link,
                   url.c_str());
        return;
    }
    if (!platform::ui::OpenWithDefaultHandler(url)) {
        kolib::Log(kolib::kLogWarning, "flash launcher: no handler opened %s", url.c_str());
    }
}

void CFlashDialog::CloseDialog() {
    EndModal(platform::ui::kResultOk);
}

}  // namespace embed
