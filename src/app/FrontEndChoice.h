#pragma once

#include <string>
#include <vector>

#include "config/Settings.h"

namespace app {

enum class FrontEnd { kGameWindow, kFlashLauncher, kLauncherWindow };

const char* FrontEndName(FrontEnd frontEnd);

struct FrontEndDecision {
    FrontEnd frontEnd = FrontEnd::kLauncherWindow;
    std::string gameAddress;   // empty when no game address is known
    bool startHidden = false;  // any command-line argument sets it
};

// Chooses the front end from the settings and the command line (`arguments` holds the program name
// first). The game address is `firstUrl` when it has two or more bytes; with exactly one byte it is the
// first argument that does not begin with "/" or "-"; otherwise there is none. A game address opens the
// game window, else BoPlaySwf the Flash launcher, else the launcher window.
FrontEndDecision ChooseFrontEnd(const config::Settings& settings, const std::vector<std::string>& arguments);

}  // namespace app
