#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/FrontEndChoice.h"
#include "app/LauncherConfig.h"

namespace app {

inline constexpr const char* kSettingsEntry = "config/cg.txt";
inline constexpr const char* kLauncherPictureEntry = "config/main1.png";

// Opens the package of `executablePath`, loads and parses its settings and reads the launcher picture,
// exactly as start-up does; the first failure shows its message (but for a linkCount below 1) and
// answers false. The operator's tool runs this same check before it writes a packed executable.
bool OpenConfiguration(LauncherConfig& config, const std::string& executablePath,
                       std::vector<uint8_t>& launcherPicture);

// What start-up needs from the environment; the executable names its own path and folders.
struct StartupEnvironment {
    std::string executablePath;
    std::vector<std::string> arguments;  // the program name first
    std::string desktopDirectory;
    std::string homeDirectory;
};

StartupEnvironment CurrentStartupEnvironment(int argc, char** argv);

struct StartupState {
    bool ok = false;
    std::vector<uint8_t> launcherPicture;  // "config/main1.png", still encoded
    std::string dataDirectory;             // ends in "/"
    FrontEndDecision decision;
};

// The start-up steps that need no window, in their order: remove update leftovers, open the package and
// the settings, read the launcher picture, hand over the suffix list, prepare the data directory, and
// decide the game address, the start-hidden state and the front end.
StartupState RunWindowlessStartup(LauncherConfig& config, const StartupEnvironment& environment);

}  // namespace app
