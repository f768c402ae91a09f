/*
 * Runs the game window: it builds the frame, the Flash control and the title buttons in turn, then
 * turns input, tray, hot key, work area and movie events into window operations. Create sets
 * m_initialised once these parts stand, which lets resizes reach LayoutChildren, and DoModal then
 * runs until Finish ends it. The size and tray operations consult m_state, then apply its answer
 * to the real window, the buttons and the control. Movie requests arrive in OnFlashCall, where
 * m_movie reads them into a decision. m_flash is null before BuildMovie and after a crash, so the
 * window operations check it first.
 */
#include "windows/ui/GameDialog.h"

#include <cstdlib>

#include "base/Log.h"
#include "base/Tick.h"
#include "base/file/FileHelpers.h"
#include "config/PackageEntries.h"
#include "embed/MovieCallProtocol.h"
#include "embed/MovieCommand.h"
#include "platform/sys/Process.h"
#include "platform/sys/SpecialFolders.h"
#include "platform/ui/GtkMessageBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Toolkit.h"
#include "platform/web/WebsiteData.h"
#include "windows/GameAutostart.h"
#include "windows/GameFrameHitTest.h"
#include "windows/GameMenu.h"
#include "windows/GameQuestions.h"
#include "windows/TrayDecision.h"

namespace windows {

using platform::ui::Rect;

namespace {

// Delay in milliseconds given to m_attention before it marks the window urgent.
constexpr unsigned kAttentionIntervalMs = 1000;

// Call this with a hit that StartsResize has accepted: the default stands for the bottom right
// corner, so a hit inside the window would come out as that corner too.
platform::ui::ResizeEdge EdgeOf(FrameHit hit) {
    switch (hit) {
        case FrameHit::kLeft:
            return platform::ui::ResizeEdge::kLeft;
        case FrameHit::kRight:
            return platform::ui::ResizeEdge::kRight;
        case FrameHit::kTop:
            return platform::ui::ResizeEdge::kTop;
        case FrameHit::kTopLeft:
            return platform::ui::ResizeEdge::kTopLeft;
        case FrameHit::kTopRight:
            return platform::ui::ResizeEdge::kTopRight;
        case FrameHit::kBottom:
            return platform::ui::ResizeEdge::kBottom;
        case FrameHit::kBottomLeft:
            return platform::ui::ResizeEdge::kBottomLeft;
        default:
            return platform::ui::ResizeEdge::kBottomRight;
    }
}

// Hits that resize nothing end in the default, so the pointer goes back to the arrow once it
// leaves the frame's edges.
platform::ui::CursorShape ShapeOf(FrameCursor cursor) {
    switch (cursor) {
        case FrameCursor::kSizeHorizontal:
            return platform::ui::CursorShape::kSizeHorizontal;
        case FrameCursor::kSizeVertical:
            return platform::ui::CursorShape::kSizeVertical;
        case FrameCursor::kSizeFallingDiagonal:
            return platform::ui::CursorShape::kSizeFallingDiagonal;
        case FrameCursor::kSizeRisingDiagonal:
            return platform::ui::CursorShape::kSizeRisingDiagonal;
        default:
            return platform::ui::CursorShape::kArrow;
    }
}

// Keeps the order of the plans, so index i means the same button in m_plans, in m_state.Buttons()
// and in m_buttons. FindButtonByType and ApplyButtonVisibility rely on that.
std::vector<int> ButtonTypes(const std::vector<TitleButtonPlan>& plans) {
    std::vector<int> types;
    for (const TitleButtonPlan& plan : plans) {
        types.push_back(plan.type);
    }
    return types;
}

}  // namespace

// Members are initialised in the order the class declares them: m_plans must stay declared after
// m_settings and before m_state, which is built from it. No window exists yet; the tray is made
// here so that Create can call Prepare on it.
CGameDialog::CGameDialog(IGameHost& host, platform::flash::FlashServices& flash)
    : m_host(host),
      m_flashServices(flash),
      m_settings(host.GetSettings()),
      m_plans(PlanTitleButtons(m_settings)),
      m_skin(m_settings),
      m_movie(m_settings, m_flash),
      m_state(CTitleBarButtons(ButtonTypes(m_plans))) {
    MakeTray();
}

// The sources of callbacks that capture this are stopped first, so that none runs into a
// half-destroyed window. The buttons and the Flash control were created with this window as their
// parent, so they go before DestroyWindow.
CGameDialog::~CGameDialog() {
    m_workAreaWatch.Stop();
    m_attention.Stop();
    m_hotKey.Unregister();
    m_tray.reset();
    m_buttons.clear();
    m_flash.reset();
    DestroyWindow();
}

// The window is shown and the hot key registered before the pictures and the movie are loaded, so
// a failure further down still leaves something on screen that can be closed. On such a failure
// m_initialised stays false and the work area watch is not started.
bool CGameDialog::Create() {
    m_workArea = platform::ui::GetWorkArea();
    if (!CreateFramedWindow({m_workArea, m_settings.title})) {
        return false;
    }
    Show();
    m_hotKey.Register(platform::ui::CGlobalHotKey::Key::kHome, [this] { OnHotKey(); });
    // Made now, without an icon, so it knows whether a tray host is there by the time the boss key asks.
    m_tray->Prepare();
    const TrackSize minimum = MinimumTrackSize(m_settings.minGameWidth, m_settings.minGameHeight, m_workArea);
    SetMinimumSize(minimum.width, minimum.height);
    SetTitle(m_settings.title);
    // Each step needs the one before; where one fails, the window stays as far as it got.
    if (!BuildFrame() || !BuildMovie() || !BuildButtons() || !m_skin.LoadLogo(m_host)) {
        Invalidate();
        return false;
    }
    m_skin.ShowTitle();
    m_autostart = ReadAutostartMirror(AutostartMirror());
    m_initialised = true;
    // Started after m_initialised is set, because OnWorkAreaChanged leaves the layout alone until
    // then. Maximise then gives the movie and the buttons their real places, replacing the
    // provisional ones from the build steps.
    m_workAreaWatch.Start([this] { OnWorkAreaChanged(); });
    Maximise();
    m_movie.Call(embed::BuildInitGameParamsCall(m_host.GetGameParams()));
    return true;
}

int CGameDialog::DoModal() {
    return RunModal();
}

// The frame comes before the movie and the buttons because they need it: MovieRect takes the
// skin's edges, and BuildButtons cuts its pictures from the skin.
bool CGameDialog::BuildFrame() {
    if (!m_skin.LoadFrame(m_host)) {
        return false;
    }
    Invalidate();
    return true;
}

// Leaves m_flash either holding a control that was created or null, so later null checks are
// enough to tell whether there is a player. The rectangle is provisional; the Maximise at the end
// of Create lays the control out again.
bool CGameDialog::BuildMovie() {
    const Rect movie = MovieRect(m_skin.Edges(), DisplayState::kNormal, m_workArea.width, m_workArea.height);
    // A control started while the files came is taken over; otherwise one starts now.
    m_flash = m_host.TakeWarmFlash();
    // A control started ahead may have crashed before this window became its event sink, so no
    // OnFlashCrash would come for it here. It is dropped, and the branch below makes a fresh one.
    if (m_flash && m_flash->Control().HasCrashed()) {
        kolib::Log(kolib::kLogWarning, "game window: the player started ahead stopped; a fresh one starts");
        m_flash.reset();
    }
    bool created = false;
    if (m_flash) {
        created = m_flash->Adopt(true, movie, this, kGameMovieId);
    } else {
        m_flash = std::make_unique<embed::CShockwaveFlash>(m_flashServices);
        created = m_flash->Create("", true, movie, this, kGameMovieId);
    }
    if (!created) {
        kolib::LogError(0, "game window: no Flash player");
        m_flash.reset();
        return false;
    }
    StartMovie();
    return true;
}

// Needs a created control in m_flash; BuildMovie and RestartMovie both return early without one.
void CGameDialog::StartMovie() {
    // The movie's sockets reach the file service on the port it bound, inside this process, and no other
    // loopback port without a socket policy.
    const int port = m_host.GetFileServicePort() > 0 ? m_host.GetFileServicePort() : m_settings.connectPort;
    IGameHost& host = m_host;  // the application: it outlives the Flash controls and their relay
    // The port is allowed before the game frame loads, so the movie finds it open from its first
    // connection.
    m_flash->Control().AllowSocketPort(port, [&host] { return host.OpenFileServiceConnection(); });
    embed::LoadGameFrame(m_flash.get(), m_host.GetDataDirectory() + m_settings.swf,
                         m_settings.aesKey.c_str());
}

// Unlike BuildMovie this takes the window's present state and size, since the crash may come while
// the window is restored, maximised or full screen. After a successful start m_notice is kept
// until the movie's first call clears it in OnFlashCall.
void CGameDialog::RestartMovie() {
    const Rect bounds = GetBounds();
    m_flash = std::make_unique<embed::CShockwaveFlash>(m_flashServices);
    if (!m_flash->Create("", true, MovieRect(m_skin.Edges(), m_state.State(), bounds.width, bounds.height),
                         this, kGameMovieId)) {
        kolib::LogError(0, "game window: no Flash player to start the game again");
        m_flash.reset();
        m_notice = MovieStoppedNotice(false);
        Invalidate();
        return;
    }
    kolib::Log(kolib::kLogInfo, "game window: the game starts again");
    StartMovie();
    // The mute belongs to the control, and this one is new: without this line a game that crashed
    // while hidden in the tray would come back with sound.
    ApplySound();
    m_movie.Call(embed::BuildInitGameParamsCall(m_host.GetGameParams()));
}

// The crash policy chooses between two paths. On kRestart a new control is made at once without a
// question; otherwise the user is asked, and a refusal leaves the window open with the notice and
// no player.
void CGameDialog::OnFlashCrash(int controlId, const std::string& cause) {
    if (controlId != kGameMovieId) {
        return;
    }
    const platform::sys::CrashResponse response =
        m_crashes.OnCrash(static_cast<uint32_t>(kolib::GetTickMs()));
    const bool restarting = response == platform::sys::CrashResponse::kRestart;
    kolib::LogError(0, "game window: the game stopped: %s; %s", cause.c_str(),
                    restarting ? "starting it again" : "it stopped soon after the last start: asking");
    // The dead player shows its last frame for good: the window's notice takes its place.
    m_flash.reset();
    // Set before the restart or the question, so the notice can be painted while either is under
    // way.
    m_notice = MovieStoppedNotice(restarting);
    Invalidate();
    if (restarting) {
        RestartMovie();
        return;
    }
    const QuestionText question =
        GameQuestionText(GameQuestion::kRestartAfterCrash, m_settings, m_host.GetExecutablePath());
    if (platform::ui::AskOkCancel(this, question.text, question.caption)) {
        // What the settings menu's restart does: the whole program afresh.
        StartNewInstance();
        Finish();
    }
}

// Called after state changes that may affect the tray flag and after a new control is made.
// Between a crash and a restart there is no control, and then nothing happens.
void CGameDialog::ApplySound() {
    if (m_flash) {
        m_flash->Control().SetMuted(m_state.IsHiddenInTray());
    }
}

// Stops at the first button that cannot be created, which leaves m_buttons shorter than m_plans.
// For that reason the loops elsewhere run over m_buttons.size(), and FindButtonByType checks its
// index.
bool CGameDialog::BuildButtons() {
    for (const TitleButtonPlan& plan : m_plans) {
        const config::GameButtonRecord& record = m_settings.gameButtons[plan.record];
        // The record's x counts from the right end of the work area: with a right end at 1920 and
        // an x of -40 the button starts at 1880. LayoutChildren later places it by the window's
        // own width.
        const Rect provisional{m_workArea.Right() + record.x, m_workArea.y + record.y, plan.normal.width,
                               plan.normal.height};
        auto button = std::make_unique<skin::CxSkinButton>();
        if (!button->Create(this, plan.caption, provisional, plan.controlId, !plan.startsHidden)) {
            return false;
        }
        button->SetButtonType(plan.type);
        button->SetStateImages(m_skin.Cut(plan.normal), m_skin.Cut(plan.pressed), m_skin.Cut(plan.hover),
                               nullptr, nullptr, nullptr, skin::CxSkinButton::kDrawNatural);
        if (!plan.url.empty()) {
            button->SetLinkUrl(plan.url);
        }
        button->SetCaptionColor(RgbFromColourValue(static_cast<int>(plan.captionColour)));
        button->SetRecordIndex(static_cast<int>(plan.record));
        if (!record.tips.empty()) {
            button->SetToolTipText(record.tips);
        }
        m_buttons.push_back(std::move(button));
    }
    return true;
}

// Answers null when the operator's settings plan no button of this type or when it was not built,
// so callers must check. The button stays owned by m_buttons.
skin::CxSkinButton* CGameDialog::FindButtonByType(int type) {
    const auto index = m_state.Buttons().FindButtonByType(type);
    return index && *index < m_buttons.size() ? m_buttons[*index].get() : nullptr;
}

// Copies the visibility kept in m_state to the real buttons. A change in m_state.Buttons() shows
// on screen after this call, not before.
void CGameDialog::ApplyButtonVisibility() {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->SetVisible(m_state.Buttons().IsVisible(i));
    }
}

// Reads the size from GetBounds, so it has to run after the window was placed.
void CGameDialog::LayoutChildren() {
    const Rect bounds = GetBounds();
    // Full screen overrides maximised here: a window that was maximised before it went full screen
    // gives false.
    const bool maximised = m_state.IsMaximised() && !m_state.IsFullScreen();
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const config::GameButtonRecord& record = m_settings.gameButtons[m_plans[i].record];
        // A button whose picture is not found keeps the bounds it had, at first the provisional
        // ones from BuildButtons.
        if (const config::PictureRecord* picture = config::FindPicture(m_settings, record.image)) {
            m_buttons[i]->SetBounds(
                TitleButtonRect(record, *picture, m_skin.Edges(), maximised, bounds.width));
        }
    }
    if (m_flash) {
        m_flash->Control().SetBounds(MovieRect(m_skin.Edges(), m_state.State(), bounds.width, bounds.height));
    }
    Invalidate();
}

// The notice is painted over the skin, in the rectangle the movie would take, so it stays readable
// while there is no control or the new one has drawn nothing yet.
void CGameDialog::OnPaint(platform::ui::Canvas& canvas) {
    const Rect bounds = GetBounds();
    m_skin.Paint(canvas, m_state.State(), m_state.IsLogoVisible(), bounds.width, bounds.height);
    if (!m_notice.empty()) {
        // Under the movie's control: a fresh player's page is see-through until its movie draws.
        const Rect movie = MovieRect(m_skin.Edges(), m_state.State(), bounds.width, bounds.height);
        canvas.Fill(movie, 0x202020);
        platform::ui::FontSpec font;
        font.lineHeight = 18;
        canvas.CentredText(m_notice, font, movie, 0xF0F0F0);
    }
}

// Before m_initialised the parts may be incomplete. In full screen EnterFullScreen has already
// given the movie its bounds, and a layout here would replace them.
void CGameDialog::OnResized(int /*width*/, int /*height*/) {
    if (m_initialised && !m_state.IsFullScreen()) {
        LayoutChildren();
    }
}

// Starts resizing from the frame alone. Moving by the title strip begins in OnPointerMotion, once
// the pointer has been dragged.
void CGameDialog::OnMouseDown(const platform::ui::MouseEvent& event) {
    if (event.button != 1) {
        return;
    }
    const FrameHit hit =
        HitTestFrame(m_skin.Edges(), m_state.State(), GetBounds(), {event.rootX, event.rootY});
    // This check must come before EdgeOf, which has no answer for a hit that is no edge.
    if (StartsResize(hit)) {
        BeginResize(EdgeOf(hit), event);
    }
}

// Runs for plain pointer moves as well as drags: it refreshes the cursor first, then lets m_drag
// decide from the buttons and keys held whether a window move begins.
void CGameDialog::OnPointerMotion(const platform::ui::MouseEvent& at,
                                  const platform::ui::PointerState& state) {
    const Rect bounds = GetBounds();
    SetCursorShape(
        ShapeOf(CursorForHit(HitTestFrame(m_skin.Edges(), m_state.State(), bounds, {at.rootX, at.rootY}))));
    PointerKeys keys;
    keys.left = state.left;
    keys.right = state.right;
    keys.middle = state.middle;
    keys.extra = state.extra;
    keys.shift = state.shift;
    keys.ctrl = state.ctrl;
    if (m_drag.MouseMove({at.x, at.y}, keys, m_state.State(), m_skin.Edges().TitleStripHeight())) {
        // The window manager moves the window from here on, holding it where the button went down: the
        // one kind of move every window system carries out (Wayland compositors ignore a program's own).
        const platform::ui::Point grab = m_drag.GrabPoint();
        platform::ui::MouseEvent press = at;
        press.button = 1;
        // The grab point is relative to the window, while the press needs screen coordinates: a
        // window at 100,50 grabbed at 300,10 gives 400,60. Using the present pointer position
        // instead would shift the window by the distance already dragged.
        press.rootX = GetBounds().x + grab.x;
        press.rootY = GetBounds().y + grab.y;
        BeginMoveDrag(press);
    }
}

// Calls this class's Restore, which returns from maximised to the normal size; it is not the base
// class's Restore, which ends the minimised state.
void CGameDialog::OnDoubleClick(const platform::ui::MouseEvent& event) {
    if (IsTitleStripDoubleClick(event.rootY, GetBounds().y, m_skin.Edges().TitleStripHeight(),
                                m_state.IsFullScreen())) {
        m_state.IsMaximised() ? Restore() : Maximise();
    }
}

// The filter gets the primary screen's corner to work out the position it reports. It may have
// nothing to report, and the click counts as handled even then.
bool CGameDialog::OnRightButton(bool down, const platform::ui::MouseEvent& event) {
    const Rect primary = platform::ui::GetScreenArea();
    if (const auto report =
            CGameInputFilter::RightButtonReport(down, {event.rootX, event.rootY}, {primary.x, primary.y})) {
        m_movie.Call(*report);
    }
    return true;  // the movie's own menu never opens
}

// Answering true ends the key's way here, so a function key reported through m_movie does not also
// reach the control as a key press.
bool CGameDialog::OnKeyDown(const platform::ui::KeyEvent& key) {
    const KeyDecision decision = m_input.KeyDown(key, static_cast<uint32_t>(kolib::GetTickMs()));
    if (decision.route == KeyRoute::kReportToMovie) {
        m_movie.Call(embed::BuildFunctionKeyReport(decision.functionKeyIndex));
        return true;
    }
    // Enter and Escape are no dialog keys here: they go on to the movie like every other key.
    return false;
}

void CGameDialog::OnKeyUp() {
    m_input.KeyUp();
}

// Coming back from minimised ends the call for attention. SystemRestore runs before ApplySound,
// because the mute is taken from m_state.
void CGameDialog::OnMinimisedChanged(bool minimised) {
    if (!minimised) {
        m_state.SystemRestore();
        m_attention.Stop();
        SetUrgent(false);
        ApplySound();
    }
}

// Title buttons send kTitleButtonIdBase plus their type, so the subtraction gives back the type.
void CGameDialog::OnCommand(int id) {
    switch (id - kTitleButtonIdBase) {
        case kButtonClose:
            ConfirmClose();
            break;
        case kButtonMaximise:
            Maximise();
            break;
        case kButtonMinimise:
            // Records that the user pressed the button; OnFlashCall passes this flag on when it
            // reads the movie's requests. The minimising done for the tray does not set it.
            m_state.MinimiseByButton();
            Minimise();
            break;
        case kButtonBossKey:
            HideToTray();
            break;
        case kButtonRestore:
            Restore();
            break;
        case kButtonSettingsMenu:
            ShowSettingsMenu();
            break;
        default:
            break;  // link buttons open their address themselves
    }
}

void CGameDialog::ShowSettingsMenu() {
    skin::CxSkinButton* button = FindButtonByType(kButtonSettingsMenu);
    if (button == nullptr) {
        return;
    }
    const Rect at = button->GetBounds();
    const Rect window = GetBounds();
    // The button's bounds are relative to the window, the menu wants screen coordinates. With the
    // window at 100,50 and a button at x 900 ending at 30, the menu opens at 1000,81, one pixel
    // below the button.
    platform::ui::ShowPopupMenuAt(window.x + at.x, window.y + at.Bottom() + 1,
                                  BuildGameMenu(m_settings, m_autostart), [this](int chosen) {
                                      switch (chosen) {
                                          case kMenuRestart:
                                              ConfirmRestart();
                                              break;
                                          case kMenuCleanCache:
                                              ConfirmCacheCleaning();
                                              break;
                                          case kMenuFullScreen:
                                              m_state.IsFullScreen() ? LeaveFullScreen() : EnterFullScreen();
                                              break;
                                          case kMenuAutostart:
                                              ToggleAutostart();
                                              break;
                                          default:
                                              break;
                                      }
                                  });
}

// The common way out for the close button, the tray menu and the window's own close request. The
// movie is stopped after the user has agreed, so Cancel leaves the game running.
void CGameDialog::ConfirmClose() {
    const QuestionText question =
        GameQuestionText(GameQuestion::kClose, m_settings, m_host.GetExecutablePath());
    if (!platform::ui::AskOkCancel(this, question.text, question.caption)) {
        return;
    }
    if (m_flash && m_flash->IsPlaying()) {
        m_flash->Stop();
    }
    Finish();
}

void CGameDialog::ConfirmRestart() {
    const QuestionText question =
        GameQuestionText(GameQuestion::kRestart, m_settings, m_host.GetExecutablePath());
    if (platform::ui::AskOkCancel(this, question.text, question.caption)) {
        StartNewInstance();
        Finish();
    }
}

// Does not restart anything: the window and its control go on after the data is cleared.
void CGameDialog::ConfirmCacheCleaning() {
    const QuestionText question =
        GameQuestionText(GameQuestion::kCacheCleaning, m_settings, m_host.GetExecutablePath());
    if (platform::ui::AskOkCancel(this, question.text, question.caption)) {
        platform::web::ClearWebsiteData();
    }
}

// Create reads the autostart state from this path and ToggleAutostart hands over the same one, so
// both must get it from here.
std::string CGameDialog::AutostartMirror() const {
    return AutostartMirrorPath(kolib::file::GetDirectoryPart(m_host.GetExecutablePath()),
                               platform::sys::GetDesktopDirectory(), platform::sys::GetHomeDirectory());
}

void CGameDialog::ToggleAutostart() {
    AutostartFiles files;
    files.executablePath = m_host.GetExecutablePath();
    // Under the XDG convention the configuration directory is .config in the home directory when
    // XDG_CONFIG_HOME is not set; getenv answers null in that case.
    files.entryPath = AutostartEntryPath(
        ConfigHomeDirectory(std::getenv("XDG_CONFIG_HOME"), platform::sys::GetHomeDirectory()),
        files.executablePath);
    files.mirrorPath = AutostartMirror();
    // The namespace is needed: inside the class the plain name means this method, which takes no
    // arguments. The answer becomes the state the settings menu is built with next time.
    m_autostart = windows::ToggleAutostart(m_autostart, files);
}

void CGameDialog::OnWorkAreaChanged() {
    const Rect fresh = platform::ui::GetWorkArea();
    // A notification that leaves the rectangle unchanged ends here, without a new layout.
    if (fresh == m_workArea) {
        return;
    }
    kolib::Log(kolib::kLogInfo, "game window: work area now %dx%d at %d,%d", fresh.width, fresh.height,
               fresh.x, fresh.y);
    m_workArea = fresh;
    // A maximised window keeps covering the work area as panels come and go.
    if (m_initialised && m_state.IsMaximised() && !m_state.IsFullScreen()) {
        Maximise();
    }
}

void CGameDialog::Maximise() {
    // Panels and monitors may have changed since the window was made.
    m_workArea = platform::ui::GetWorkArea();
    // m_state gets the bounds from before the move, which are gone once Place has run. The buttons
    // follow after it, because the layout uses the new width.
    Place(m_state.Maximise(GetBounds(), m_workArea));
    ApplyButtonVisibility();
    LayoutChildren();
}

// Hides the base class's method of the same name. The minimum game size goes along, so m_state can
// take it into account for the restored rectangle.
void CGameDialog::Restore() {
    m_workArea = platform::ui::GetWorkArea();
    Place(m_state.Restore(m_workArea, m_settings.minGameWidth, m_settings.minGameHeight));
    ApplyButtonVisibility();
    LayoutChildren();
}

void CGameDialog::EnterFullScreen() {
    const Rect screen = platform::ui::GetScreenArea();
    // m_state changes first, so that resizes caused by the steps below find IsFullScreen true and
    // OnResized does not lay the frame out again.
    const Rect full = m_state.EnterFullScreen(GetBounds(), screen);
    ApplyButtonVisibility();
    if (m_flash) {
        // The control's bounds are relative to the window, so they start at 0,0 wherever the
        // screen lies: a full rectangle of 1920 by 1080 at 1920,0 gives the movie 0,0,1920,1080.
        m_flash->Control().SetBounds({0, 0, full.width, full.height});
    }
    // The window manager's full-screen state puts the window above every panel; the placement keeps the
    // same geometry where there is no window manager.
    SetFullScreen(true);
    Place(full);
    Invalidate();
}

void CGameDialog::LeaveFullScreen() {
    m_workArea = platform::ui::GetWorkArea();
    // m_state leaves full screen before the window does, so the layout at the end works with the
    // state the window returns to.
    const CGameDisplayState::LeaveFullScreenMoves moves =
        m_state.LeaveFullScreen(m_workArea, m_settings.minGameWidth, m_settings.minGameHeight);
    SetFullScreen(false);
    Place(moves.final);
    ApplyButtonVisibility();
    LayoutChildren();
}

// The handlers capture this and run later, from tray events. They stay valid because the
// destructor resets m_tray before the window goes.
void CGameDialog::MakeTray() {
    TrayPresence::Handlers handlers;
    handlers.activate = [this] { OnTrayClick(); };
    handlers.close = [this] { ConfirmClose(); };
    handlers.menuClosed = [this] {
        if (RemoveTrayIconAfterMenu(m_state.IsHiddenInTray(), m_hotKey.IsGlobal())) {
            // Taking the icon away is not final: HideToTray calls Show on the tray again the next
            // time the window is put away.
            m_tray->Remove();
        }
    };
    // A tray host that goes away (or never shows the icon) must not take the hidden game with it.
    handlers.lost = [this] {
        // The tray flag alone is not enough: HideToTray sets it even when it falls back to
        // minimising, and then the window needs no rescue. IsShown tells the two cases apart.
        if (m_state.IsHiddenInTray() && !IsShown()) {
            kolib::Log(kolib::kLogWarning,
                       "game window: the tray no longer shows the icon; minimised instead");
            ShowMinimised();
        }
    };
    m_tray = std::make_unique<TrayPresence>(m_settings.notityTitle, m_settings.notifyCloseTitle,
                                            std::move(handlers));
}

// The icon is asked for first, so that Placement can judge by the tray's present status. The
// argument false says the waiting time is not over yet, so a host without a visible icon can still
// be good enough to hide.
void CGameDialog::HideToTray() {
    m_tray->Show();
    m_state.HideToTray();
    ApplySound();
    if (m_tray->Placement(false) == TrayPlacement::kHide) {
        Hide();
        if (m_tray->Status() != platform::ui::TrayStatus::kShown) {
            // A tray host is there but has not shown the icon yet: make sure it does.
            m_tray->CheckShownAfter(kTrayWaitMs, [this] { CheckTrayShown(); });
        }
        return;
    }
    // Hiding without an icon in sight would leave the game out of reach.
    kolib::Log(kolib::kLogWarning, "game window: no tray shows the icon; minimising instead of hiding");
    // m_state still counts the window as put away here, which is why ShowFromTray must cope with a
    // minimised window as well as a hidden one.
    Minimise();
}

void CGameDialog::CheckTrayShown() {
    // The user may have brought the window back during the wait; then there is nothing to rescue.
    if (!m_state.IsHiddenInTray() || IsShown()) {
        return;
    }
    kolib::Log(kolib::kLogWarning,
               "game window: the tray did not show the icon; minimised instead of hidden");
    ShowMinimised();
}

void CGameDialog::ShowMinimised() {
    // Ends a pending check, which would otherwise fire for a window that is already back.
    m_tray->StopCheck();
    Show();  // showing brings a window out of the minimised state: minimise it afterwards
    Minimise();
}

// Serves both ways of being put away, hidden and minimised. The sound comes last, after the tray
// flag was changed by the caller.
void CGameDialog::ShowFromTray() {
    m_tray->StopCheck();
    if (IsMinimised()) {
        // The base class's method is named outright, because Restore in this class would also
        // change the size from maximised to normal.
        platform::ui::CTopWindow::Restore();  // out of the minimised state; the layout stays as it was
    }
    Show();
    Raise();
    ApplySound();
}

// m_state flips its own flag and answers which way to go; the window then follows.
void CGameDialog::OnTrayClick() {
    if (m_state.OnTrayClick() == CGameDisplayState::TrayClickAction::kShowWindow) {
        ShowFromTray();
    } else {
        Hide();  // the icon was clicked, so it is shown
        ApplySound();
    }
}

// The key also works when no icon is on screen, so putting the window away goes through HideToTray
// and its placement check, unlike a click on the icon.
void CGameDialog::OnHotKey() {
    if (m_state.OnHotKey() == CGameDisplayState::HotKeyAction::kShowWindow) {
        ShowFromTray();
    } else {
        // Back to the boss key's own decision (OnHotKey marked the window put away already).
        HideToTray();
    }
}

void CGameDialog::OnFlashCall(int controlId, const std::string& request) {
    if (controlId != kGameMovieId) {
        return;
    }
    // Done before the request is read, so a call that turns out to be no window command clears the
    // notice too.
    if (!m_notice.empty()) {
        m_notice.clear();  // a movie that calls is running again
        Invalidate();
    }
    // A snapshot of the window's state goes with the request, so the decision can depend on it.
    embed::MovieWindowState window;
    window.fullScreen = m_state.IsFullScreen();
    window.minimisedByButton = m_state.IsMinimisedByButton();
    const std::optional<embed::MovieCommandDecision> command = m_movie.ReadCommand(request, window);
    if (!command) {
        return;
    }
    const embed::MovieCommandDecision& decision = *command;
    using embed::MovieAction;
    switch (decision.action) {
        case MovieAction::kClose:
            // Ends the window without the question that ConfirmClose asks.
            Finish();
            break;
        case MovieAction::kRestartThenClose:
            StartNewInstance();
            Finish();
            break;
        case MovieAction::kEnableFunctionKeyReports:
            m_input.EnableFunctionKeyReports();
            break;
        case MovieAction::kSetButton12Url:
            if (skin::CxSkinButton* button = FindButtonByType(kButtonMovieLink)) {
                button->SetLinkUrl(decision.argument);
            }
            break;
        case MovieAction::kShowButton13WithUrl:
            if (skin::CxSkinButton* button = FindButtonByType(kButtonHiddenLink)) {
                // The address is set before the button appears, so it cannot be clicked without
                // one. Visibility is kept in m_state, so later calls of ApplyButtonVisibility
                // leave the button shown.
                button->SetLinkUrl(decision.argument);
                m_state.Buttons().Show(kButtonHiddenLink);
                ApplyButtonVisibility();
            }
            break;
        case MovieAction::kSetTitle:
            // Changes the title that the skin paints. The window manager's title stays as Create
            // set it.
            m_skin.SetTitle(decision.argument);
            kolib::Log(kolib::kLogInfo, "game window: title %s", decision.argument.c_str());
            LayoutChildren();
            break;
        case MovieAction::kReportMachineInfo:
            m_movie.SendMachineInfo();
            break;
        case MovieAction::kStartAttentionTimer:
            // The callback captures this; the timer is stopped when the window returns from
            // minimised, in Finish and in the destructor.
            m_attention.Start(kAttentionIntervalMs, [this] { SetUrgent(true); });
            break;
        case MovieAction::kLeaveFullScreen:
            LeaveFullScreen();
            break;
        case MovieAction::kEnterFullScreen:
            EnterFullScreen();
            break;
        case MovieAction::kNothing:
            break;
    }
}

// The game's requests are handled in OnFlashCall; an fscommand has no effect on the window.
void CGameDialog::OnFSCommand(int /*controlId*/, const std::string& /*command*/,
                              const std::string& /*args*/) {}

// Started detached, so the new process does not depend on this one, which ends right after. A
// failed start is logged and not reported to the caller.
void CGameDialog::StartNewInstance() {
    if (!platform::sys::SpawnDetached({m_host.GetExecutablePath()})) {
        kolib::LogError(0, "game window: cannot start %s again", m_host.GetExecutablePath().c_str());
    }
}

// Ends the loop in DoModal with kResultOk. The control, the buttons and the tray live on until the
// destructor.
void CGameDialog::Finish() {
    m_attention.Stop();
    EndModal(platform::ui::kResultOk);
}

}  // namespace windows
