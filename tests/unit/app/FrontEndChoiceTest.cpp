/*
 * Checks how ChooseFrontEnd turns two settings and the command line into a front end, a game
 * address and the hidden start, one table row per combination.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FrontEndChoice.h"

using app::FrontEnd;

TEST(FrontEndChoice, GameAddressStartHiddenAndFrontEnd) {
    struct Case {
        const char* name;
        std::string firstUrl;
        bool playSwf;
        std::vector<std::string> arguments;
        FrontEnd frontEnd;
        std::string gameAddress;
        bool startHidden;
    };
    const std::string game = "http://game.example/play?s=1";
    // A firstUrl of two or more characters is the address itself, as "ab" shows at the boundary.
    // With a single character the address is the first argument that starts with neither "-" nor
    // "/". Without an address, BoPlaySwf decides between the Flash launcher and the launcher
    // window. In these rows any argument after the program name makes the start hidden, even an
    // empty one or one used as the address.
    const Case cases[] = {
        {"nothing set", "", false, {"Launcher"}, FrontEnd::kLauncherWindow, "", false},
        {"autorun", "", false, {"Launcher", "/autorun"}, FrontEnd::kLauncherWindow, "", true},
        {"firstUrl given", game, false, {"Launcher"}, FrontEnd::kGameWindow, game, false},
        {"firstUrl beats BoPlaySwf", "ab", true, {"Launcher"}, FrontEnd::kGameWindow, "ab", false},
        {"BoPlaySwf", "", true, {"Launcher", "/autorun"}, FrontEnd::kFlashLauncher, "", true},
        {"one character: address from the command line",
         "*",
         false,
         {"Launcher", game},
         FrontEnd::kGameWindow,
         game,
         true},
        {"one character: options are skipped",
         "*",
         false,
         {"Launcher", "-x", "/autorun", game, "other"},
         FrontEnd::kGameWindow,
         game,
         true},
        {"one character: no parameter",
         "*",
         true,
         {"Launcher", "/autorun"},
         FrontEnd::kFlashLauncher,
         "",
         true},
        {"one character: empty parameter", "*", false, {"Launcher", ""}, FrontEnd::kLauncherWindow, "", true},
        {"no firstUrl: arguments are not addresses",
         "",
         false,
         {"Launcher", game},
         FrontEnd::kLauncherWindow,
         "",
         true},
    };
    for (const Case& c : cases) {
        // Names the row in a failure, as all rows share the same checks.
        SCOPED_TRACE(c.name);
        config::Settings settings;
        settings.firstUrl = c.firstUrl;
        settings.BoPlaySwf = c.playSwf;
        const app::FrontEndDecision decision = app::ChooseFrontEnd(settings, c.arguments);
        EXPECT_EQ(decision.frontEnd, c.frontEnd);
        EXPECT_EQ(decision.gameAddress, c.gameAddress);
        EXPECT_EQ(decision.startHidden, c.startHidden);
    }
}
