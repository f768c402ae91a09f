#pragma once

#include <vector>

#include "config/Settings.h"

namespace app {

// When the game window's Flash player is started ahead of the game ("warm") and when a warm player is
// dropped. The player needs seconds to start; started while the launcher window shows, it is running by
// the time the player has chosen to play and the loading window has the files ready. A warm player costs
// a web process of a few hundred MiB, so it starts only where a game can follow and never outlives the
// chance of one.
//
// The application reports what happens; each report answers what to do with the player now.
class CWarmPlayerPlan {
public:
    enum class Action {
        kNothing,
        kStart,  // start a warm player
        kDrop,   // end the warm player and its web process
    };

    // The launcher window is about to show with these link records. Only an HTML area can start a game
    // (its page navigates to the game address): a launcher of buttons alone never leads to one. A
    // launcher that waits in the tray may not be used for hours: its player starts when it leaves the tray.
    Action OnLauncherShown(const std::vector<config::LinkRecord>& links, bool startHidden);
    // The hidden launcher has come out of the tray.
    Action OnLauncherLeftTray();
    // The launcher's modal run has ended; `gameFlowRequested` when its page started the game.
    Action OnLauncherEnded(bool gameFlowRequested);
    // The loading window is about to prepare a game (from the launcher or the Flash launcher).
    Action OnLoadingStarted();
    // The loading window has ended; `gameStarts` when the game window follows.
    Action OnLoadingEnded(bool gameStarts);
    // The game window has taken the warm player over (or started its own).
    void OnPlayerTaken() { m_running = false; }

    bool IsRunning() const { return m_running; }

private:
    Action Start();
    Action Drop();

    bool m_running = false;
    bool m_launcherShowing = false;
    bool m_launcherCanPlay = false;
};

}  // namespace app
