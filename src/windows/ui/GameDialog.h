#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "embed/FlashEvents.h"
#include "embed/ui/ShockwaveFlash.h"
#include "platform/sys/CrashPolicy.h"
#include "platform/ui/FramedWindow.h"
#include "platform/ui/GlobalHotKey.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WorkAreaWatch.h"
#include "skin/ui/SkinButton.h"
#include "windows/GameDisplayState.h"
#include "windows/GameInputFilter.h"
#include "windows/GameLayout.h"
#include "windows/TitleDrag.h"
#include "windows/ui/GameFrameSkin.h"
#include "windows/ui/GameHost.h"
#include "windows/ui/GameMovieBridge.h"
#include "windows/ui/TrayPresence.h"

namespace windows {

// The game window: the game movie in a frame and title strip drawn from the package's sprite sheet, with
// the operator's title-bar buttons, logo and title. It starts maximised over the work area; it can be
// restored, resized by its frame, dragged by its title strip, shown full screen, minimised, hidden to
// the tray (boss key, also the global Home key), and it carries out the movie's commands and reports
// right clicks, function keys and machine information to the movie. The boss key hides the window only
// where a tray shows its icon; elsewhere it minimises the window, so the game is never out of reach.
class CGameDialog : public platform::ui::CFramedWindow, public embed::IFlashEventSink {
public:
    // `flash` (not owned) serves the game's Flash control and must outlive the window.
    CGameDialog(IGameHost& host, platform::flash::FlashServices& flash);
    ~CGameDialog() override;

    // Builds the window and shows it; answers false where building stopped (the window then stays up as
    // far as it got, as a player would still want to close it).
    bool Create();
    // Runs the window until it is closed; answers kResultOk when the game ended.
    int DoModal();

    embed::CShockwaveFlash* Flash() { return m_flash.get(); }
    DisplayState State() const { return m_state.State(); }
    const std::string& TitleText() const { return m_skin.Title(); }

    // The window operations (also reached from buttons, the menu and the movie).
    void ConfirmClose();
    void ConfirmRestart();
    void ConfirmCacheCleaning();
    void ToggleAutostart();
    void HideToTray();
    void Maximise();
    void Restore();
    void EnterFullScreen();
    void LeaveFullScreen();
    void LayoutChildren();
    // Reads the work area afresh; a maximised window is laid over the new one.
    void OnWorkAreaChanged();
    skin::CxSkinButton* FindButtonByType(int type);

    // The movie's calls (control 170) and fscommands (ignored).
    void OnFlashCall(int controlId, const std::string& request) override;
    void OnFSCommand(int controlId, const std::string& command, const std::string& args) override;
    // The game's player stopped for good: the window says so in the movie's place and starts the game
    // again at once, or, when it stopped soon after the last start, asks whether to restart the game.
    void OnFlashCrash(int controlId, const std::string& cause) override;

protected:
    void OnPaint(platform::ui::Canvas& canvas) override;
    bool OnKeyDown(const platform::ui::KeyEvent& key) override;
    void OnKeyUp() override;
    void OnMouseDown(const platform::ui::MouseEvent& event) override;
    void OnPointerMotion(const platform::ui::MouseEvent& at,
                         const platform::ui::PointerState& state) override;
    void OnDoubleClick(const platform::ui::MouseEvent& event) override;
    bool OnRightButton(bool down, const platform::ui::MouseEvent& event) override;
    void OnResized(int width, int height) override;
    void OnMinimisedChanged(bool minimised) override;
    void OnClose() override { ConfirmClose(); }
    void OnCommand(int id) override;

private:
    bool BuildFrame();
    bool BuildMovie();
    // Opens the game movie's connections and loads the game frame into the control.
    void StartMovie();
    // A fresh player in place of one that stopped, with the game frame and its parameters again.
    void RestartMovie();
    // The boss key silences the game while it keeps it away; shown or minimised, the game is heard.
    void ApplySound();
    bool BuildButtons();
    void ApplyButtonVisibility();
    void ShowSettingsMenu();
    // The tray, told to bring a hidden window back minimised when it stops showing the icon.
    void MakeTray();
    // Where the icon was still awaited when the window hid and no tray host has shown it since: the
    // window comes back minimised.
    void CheckTrayShown();
    void OnTrayClick();
    void OnHotKey();
    void ShowFromTray();
    // A hidden window back on the screen's window list, minimised: where no tray can bring it back.
    void ShowMinimised();
    void StartNewInstance();
    void Finish();
    std::string AutostartMirror() const;

    IGameHost& m_host;
    platform::flash::FlashServices& m_flashServices;
    const config::Settings& m_settings;
    std::unique_ptr<embed::CShockwaveFlash> m_flash;
    std::vector<TitleButtonPlan> m_plans;
    std::vector<std::unique_ptr<skin::CxSkinButton>> m_buttons;  // in plan order
    GameFrameSkin m_skin;
    GameMovieBridge m_movie;  // speaks to m_flash
    CGameDisplayState m_state;
    CGameInputFilter m_input;
    CTitleDrag m_drag;
    platform::ui::Rect m_workArea;
    platform::ui::CWorkAreaWatch m_workAreaWatch;
    bool m_initialised = false;
    bool m_autostart = false;
    platform::ui::CGlobalHotKey m_hotKey;
    std::unique_ptr<TrayPresence> m_tray;  // made by the constructor
    platform::ui::CTimer m_attention;
    platform::sys::CCrashPolicy m_crashes;
    std::string m_notice;  // shown in the movie's place while the game is stopped or starting again
};

}  // namespace windows
