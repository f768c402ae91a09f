#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/FrontEndChoice.h"
#include "app/SelfUpdater.h"
#include "config/LauncherConfig.h"
#include "config/PackageEntries.h"
#include "prepare/SuffixList.h"

#include <optional>

namespace app {

inline constexpr const char* kSettingsEntry = "config/cg.txt";
inline constexpr const char* kLauncherPictureEntry = config::kLauncherPictureEntry;

// Opens the package of `executablePath`, loads and parses its settings and reads the launcher picture,
// exactly as start-up does; the first failure shows its message (but for a linkCount below 1) and
// answers false. The operator's tool runs this same check before it writes a packed executable.
bool OpenConfiguration(config::LauncherConfig& config, const std::string& executablePath,
                       std::vector<uint8_t>& launcherPicture);

// What start-up needs from the environment; the executable names its own path and folders.
struct StartupEnvironment {
    std::string executablePath;
    std::vector<std::string> arguments;  // the program name first
    std::string desktopDirectory;
    std::string homeDirectory;
    std::optional<std::string> xdgDataHome;     // XDG_DATA_HOME; nullopt when unset
    std::string keyStorePath;                   // the per-user key store of the browser emulation step
    std::optional<std::string> browserVersion;  // the embedded web engine's version text, when known
};

StartupEnvironment CurrentStartupEnvironment(int argc, char** argv);

struct StartupState {
    bool ok = false;
    int exitCode = 1;                      // the process's exit code when start-up ends it
    std::vector<uint8_t> launcherPicture;  // "config/main1.png", still encoded
    std::string dataDirectory;             // ends in "/"
    FrontEndDecision decision;
    SelfUpdaterSettings updater;  // for the version check the application starts
};

// The start-up steps that need no window, in their order: remove update leftovers, open the package and
// the settings, read the launcher picture, set `suffixes` from the settings, apply the browser emulation and
// the desktop shortcut, prepare the data directory, gather the self-update settings, and decide the game
// address, the start-hidden state and the front end. When no data directory can be written, start-up ends
// after a message that names the folders and the system's reasons: nothing of the game could be kept.
StartupState RunWindowlessStartup(config::LauncherConfig& config, const StartupEnvironment& environment,
                                  prepare::SuffixList& suffixes);

}  // namespace app
