/*
 * Runs the start-up steps that need no window and collects their results in a StartupState.
 * CurrentStartupEnvironment gathers paths and arguments beforehand, and RunWindowlessStartup works
 * from that copy. `ok` turns true only at the very end; an early return leaves it false, with exit
 * code 1, or -1 when the browser emulation step fails.
 */
#include "app/Startup.h"

#include <cstdlib>

#include "app/BrowserEmulation.h"
#include "app/DataDirectory.h"
#include "app/DesktopShortcut.h"
#include "app/UpdateLeftovers.h"
#include "app/UpdateSignature.h"
#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/file/FileHelpers.h"
#include "config/ProgramName.h"
#include "config/StartupMessages.h"
#include "platform/sys/KeyStore.h"
#include "platform/sys/ModulePath.h"
#include "platform/sys/SpecialFolders.h"
#include "prepare/SuffixList.h"

namespace app {

bool OpenConfiguration(config::LauncherConfig& config, const std::string& executablePath,
                       std::vector<uint8_t>& launcherPicture) {
    // The && chain stops at the first failure, and the order matters: the settings text comes out
    // of the opened package, and parsing needs that text loaded.
    return config.OpenPackageFile(executablePath) && config.LoadSettingsText(kSettingsEntry) &&
           config.ParseSettings() && config.ReadPackageEntry(kLauncherPictureEntry, launcherPicture);
}

StartupEnvironment CurrentStartupEnvironment(int argc, char** argv) {
    StartupEnvironment environment;
    environment.executablePath = platform::sys::GetModulePath();
    // argv[0] is kept at index 0, because ChooseFrontEnd skips that entry and counts it when
    // deciding on a hidden start.
    for (int i = 0; i < argc; ++i) {
        environment.arguments.emplace_back(argv[i]);
    }
    environment.desktopDirectory = platform::sys::GetDesktopDirectory();
    environment.homeDirectory = platform::sys::GetHomeDirectory();
    // getenv answers null for an unset variable, which must not be turned into a string. A
    // variable that is set but empty is stored as "", which stays distinct from nullopt.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME")) {
        environment.xdgDataHome = dataHome;
    }
    environment.keyStorePath = platform::sys::CKeyStore::DefaultPath();
    return environment;
}

StartupState RunWindowlessStartup(config::LauncherConfig& config, const StartupEnvironment& environment,
                                  prepare::SuffixList& suffixes) {
    StartupState state;
    const std::string executableDirectory = kolib::file::GetDirectoryPart(environment.executablePath);
    // Done before the package is opened, so leftovers are removed and a failed update's note is
    // logged even when the configuration then ends start-up.
    RemoveUpdateLeftovers(executableDirectory);

    if (!OpenConfiguration(config, environment.executablePath, state.launcherPicture)) {
        kolib::Log(kolib::kLogWarning, "start-up: the configuration cannot be used, ending");
        return state;
    }
    const config::Settings& settings = config.GetSettings();
    suffixes.Set(settings.suffix);

    if (settings.BoRegedit) {
        platform::sys::CKeyStore store(environment.keyStorePath);
        // Finds where the file name begins: in "/opt/game/run" the last slash is at 9, so
        // substr(10) gives "run". Without a slash, npos + 1 wraps to 0 and the whole text is used.
        const size_t slash = environment.executablePath.rfind('/');
        if (!ApplyBrowserEmulation(store, environment.executablePath.substr(slash + 1),
                                   environment.browserVersion)) {
            // Sets this failure apart from the other early endings, which keep the default exit
            // code 1.
            state.exitCode = -1;
            return state;
        }
    }
    if (settings.BoLihk) {
        // Gives no result to test, so a shortcut that cannot be made does not stop start-up.
        EnsureDesktopShortcut(environment.executablePath, environment.desktopDirectory, settings.initname);
    }

    DataDirectoryPlace place;
    place.executableDirectory = executableDirectory;
    place.desktopDirectory = environment.desktopDirectory;
    place.homeDirectory = environment.homeDirectory;
    place.xdgDataHome = environment.xdgDataHome;
    place.programName = config::ProgramName(settings.initname, environment.executablePath);
    place.spid = settings.spid;
    const DataDirectoryChoice data = PrepareDataDirectory(place);
    // An empty path is how the failure is reported; `data` then supplies the details for the
    // message.
    if (data.path.empty()) {
        kolib::ShowMessage(NoDataDirectoryMessage(data), config::messages::kStartupFailedCaption);
        return state;
    }
    state.dataDirectory = data.path;
    state.updater.server = settings.server;
    state.updater.port = settings.port;
    state.updater.versionUrl = settings.versionUrl;
    state.updater.exeUrl = settings.exeUrl;
    state.updater.version = settings.version;
    state.updater.programPath = environment.executablePath;
    std::vector<uint8_t> key;
    // A missing key is not an error: publicKeyPem stays empty and start-up continues, only without
    // installing updates.
    if (config.ReadOptionalPackageEntry(kUpdatePublicKeyEntry, key)) {
        state.updater.publicKeyPem.assign(key.begin(), key.end());
    } else {
        kolib::Log(kolib::kLogInfo, "start-up: no %s in the package, updates will not be installed",
                   kUpdatePublicKeyEntry);
    }

    state.decision = ChooseFrontEnd(settings, environment.arguments);
    kolib::Log(kolib::kLogInfo, "start-up: front end %s, game address \"%s\", start hidden %d",
               FrontEndName(state.decision.frontEnd), state.decision.gameAddress.c_str(),
               state.decision.startHidden ? 1 : 0);
    state.ok = true;
    return state;
}

}  // namespace app
