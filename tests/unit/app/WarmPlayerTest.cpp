/*
 * Replays scripted runs of application events against a CWarmPlayerPlan and compares the action
 * answered at each step with the expected one. A table row pairs a list of links with its steps,
 * and Apply turns one step into one call on the plan. The links reach the plan only through the
 * two shown events. The plan carries its state from step to step, so the order of steps within a
 * row is part of what is tested. After a run, a plan that reports no running player gets one more
 * failed load, which must answer kNothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/WarmPlayer.h"

using app::CWarmPlayerPlan;
using Action = CWarmPlayerPlan::Action;

namespace {

// Sets only the type, so the links in these tests differ in nothing else.
config::LinkRecord Link(int type) {
    config::LinkRecord link;
    link.type = type;
    return link;
}

// One step of a run of the application, and the action the plan must answer.
struct Step {
    // Two events may map to the same plan method and differ only in its flag: kShown and
    // kShownHidden, kLauncherEnded and kLauncherEndedGame, kLoaded and kLoadFailed.
    enum Event {
        kShown,
        kShownHidden,
        kLeftTray,
        kLauncherEnded,
        kLauncherEndedGame,
        kLoading,
        kLoaded,
        kLoadFailed,
        kTaken
    } event;
    Action expected;
};

// The plan is taken by reference because successive calls must act on the same state. For kTaken
// no action is read from the plan, so a row has to expect kNothing there.
Action Apply(CWarmPlayerPlan& plan, Step::Event event, const std::vector<config::LinkRecord>& links) {
    switch (event) {
        case Step::kShown:
            return plan.OnLauncherShown(links, false);
        case Step::kShownHidden:
            return plan.OnLauncherShown(links, true);
        case Step::kLeftTray:
            return plan.OnLauncherLeftTray();
        case Step::kLauncherEnded:
            return plan.OnLauncherEnded(false);
        case Step::kLauncherEndedGame:
            return plan.OnLauncherEnded(true);
        case Step::kLoading:
            return plan.OnLoadingStarted();
        case Step::kLoaded:
            return plan.OnLoadingEnded(true);
        case Step::kLoadFailed:
            return plan.OnLoadingEnded(false);
        case Step::kTaken:
            plan.OnPlayerTaken();
            return Action::kNothing;
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return Action::kNothing;
}

}  // namespace

// Whole runs of the application: every warm player that starts is either taken by the game window or
// dropped, and none starts where no game can follow.
TEST(WarmPlayerPlan, RunsOfTheApplication) {
    struct Case {
        const char* name;
        std::vector<config::LinkRecord> links;
        std::vector<Step> steps;
    };
    // The two lists differ only in the middle link, type 4 against type 2. That alone turns the
    // answer to a first kShown from kStart into kNothing.
    const std::vector<config::LinkRecord> page = {Link(1), Link(4), Link(3)};
    const std::vector<config::LinkRecord> buttonsOnly = {Link(1), Link(2), Link(3)};
    // The expected action depends on the steps before it. kLeftTray expects kStart after
    // kShownHidden, but kNothing when repeated or once the launcher has ended; kLoading expects
    // kStart as a first step, but kNothing after kShown has started a player.
    const Case cases[] = {
        {"play from the launcher: started at once, kept through loading, taken",
         page,
         {{Step::kShown, Action::kStart},
          {Step::kLauncherEndedGame, Action::kNothing},
          {Step::kLoading, Action::kNothing},
          {Step::kLoaded, Action::kNothing},
          {Step::kTaken, Action::kNothing}}},
        {"launcher closed without playing: dropped",
         page,
         {{Step::kShown, Action::kStart}, {Step::kLauncherEnded, Action::kDrop}}},
        {"the loading window fails: dropped",
         page,
         {{Step::kShown, Action::kStart},
          {Step::kLauncherEndedGame, Action::kNothing},
          {Step::kLoading, Action::kNothing},
          {Step::kLoadFailed, Action::kDrop}}},
        {"a launcher without an HTML area cannot lead to a game",
         buttonsOnly,
         {{Step::kShown, Action::kNothing},
          {Step::kLeftTray, Action::kNothing},
          {Step::kLauncherEnded, Action::kNothing}}},
        {"in the tray: nothing until it leaves the tray",
         page,
         {{Step::kShownHidden, Action::kNothing},
          {Step::kLeftTray, Action::kStart},
          {Step::kLeftTray, Action::kNothing},
          {Step::kLauncherEnded, Action::kDrop}}},
        {"closed from the tray: nothing was started, nothing to drop",
         page,
         {{Step::kShownHidden, Action::kNothing}, {Step::kLauncherEnded, Action::kNothing}}},
        {"the Flash launcher opens the launcher twice: a player each time, dropped each time",
         page,
         {{Step::kShown, Action::kStart},
          {Step::kLauncherEnded, Action::kDrop},
          {Step::kShown, Action::kStart},
          {Step::kLauncherEnded, Action::kDrop}}},
        {"a game flow without the launcher starts its player with the loading window",
         page,
         {{Step::kLoading, Action::kStart},
          {Step::kLoaded, Action::kNothing},
          {Step::kTaken, Action::kNothing}}},
        {"after the game window took the player nothing is left to drop",
         page,
         {{Step::kShown, Action::kStart},
          {Step::kLauncherEndedGame, Action::kNothing},
          {Step::kLoading, Action::kNothing},
          {Step::kLoaded, Action::kNothing},
          {Step::kTaken, Action::kNothing},
          {Step::kLoadFailed, Action::kNothing}}},
        {"a tray event after the launcher ended starts nothing",
         page,
         {{Step::kShown, Action::kStart},
          {Step::kLauncherEnded, Action::kDrop},
          {Step::kLeftTray, Action::kNothing}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new plan for each row, so a player left running by one run cannot change the answers
        // of the next.
        CWarmPlayerPlan plan;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Steps count from 0. A mismatch does not stop the run, so later failures in the same
            // row may only follow from the first.
            SCOPED_TRACE("step " + std::to_string(i));
            EXPECT_EQ(Apply(plan, c.steps[i].event, c.links), c.steps[i].expected);
        }
        // Whatever the run, a player that is not running is never dropped again.
        if (!plan.IsRunning()) {
            EXPECT_EQ(plan.OnLoadingEnded(false), Action::kNothing);
        }
    }
}
