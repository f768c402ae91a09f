// The Launcher executable: the operator's package is appended to this program.
#include <cstdio>

#include "app/LauncherConfig.h"
#include "app/Startup.h"
#include "base/Log.h"
#include "platform/ui/MessageBox.h"

int main(int argc, char** argv) {
    kolib::InstallLogFileSinkFromEnvironment();
    kolib::Log(kolib::kLogInfo, "Launcher starting");

    app::LauncherConfig config;
    const app::StartupState state =
        app::RunWindowlessStartup(config, app::CurrentStartupEnvironment(argc, argv));
    if (!state.ok) {
        return state.exitCode;
    }
    // The windows of the front ends are not part of this build yet: say what start-up decided and end.
    std::string text = std::string("Start-up is complete. The ") +
                       app::FrontEndName(state.decision.frontEnd) +
                       " would open now, but this build has no windows yet.";
    if (!state.decision.gameAddress.empty()) {
        text += " Game address: " + state.decision.gameAddress + ".";
    }
    kolib::Log(kolib::kLogInfo, "%s", text.c_str());
    platform::ui::ShowMessage(text,
                              config.GetSettings().title.empty() ? "Launcher" : config.GetSettings().title);
    return 0;
}
