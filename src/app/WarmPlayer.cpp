/*
 * Tracks whether a warm player is running and turns launcher and loading events into start or drop
 * answers. Each event method passes through Start or Drop, which flip m_running and answer
 * kNothing when it already has the wanted value, so repeated events are harmless.
 */
#include "app/WarmPlayer.h"

#include <algorithm>

namespace app {

namespace {
constexpr int kHtmlAreaLink = 4;
}

CWarmPlayerPlan::Action CWarmPlayerPlan::Start() {
    if (m_running) {
        return Action::kNothing;
    }
    m_running = true;
    return Action::kStart;
}

CWarmPlayerPlan::Action CWarmPlayerPlan::Drop() {
    if (!m_running) {
        return Action::kNothing;
    }
    m_running = false;
    return Action::kDrop;
}

CWarmPlayerPlan::Action CWarmPlayerPlan::OnLauncherShown(const std::vector<config::LinkRecord>& links,
                                                         bool startHidden) {
    m_launcherShowing = true;
    m_launcherCanPlay = std::any_of(links.begin(), links.end(), [](const config::LinkRecord& link) {
        return link.type == kHtmlAreaLink;
    });
    return m_launcherCanPlay && !startHidden ? Start() : Action::kNothing;
}

CWarmPlayerPlan::Action CWarmPlayerPlan::OnLauncherLeftTray() {
    return m_launcherShowing && m_launcherCanPlay ? Start() : Action::kNothing;
}

CWarmPlayerPlan::Action CWarmPlayerPlan::OnLauncherEnded(bool gameFlowRequested) {
    // Cleared so that a later tray report cannot start a player for a closed launcher.
    m_launcherShowing = false;
    m_launcherCanPlay = false;
    // With a game requested the player is kept, and OnLoadingStarted then answers kNothing.
    return gameFlowRequested ? Action::kNothing : Drop();
}

CWarmPlayerPlan::Action CWarmPlayerPlan::OnLoadingStarted() {
    return Start();
}

CWarmPlayerPlan::Action CWarmPlayerPlan::OnLoadingEnded(bool gameStarts) {
    return gameStarts ? Action::kNothing : Drop();
}

}  // namespace app
