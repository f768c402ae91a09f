// The Launcher executable: the operator's package is appended to this program.
#include "app/ui/LauncherApp.h"
#include "base/Log.h"
#include "base/MemoryPolicy.h"

int main(int argc, char** argv) {
    kolib::KeepFreedMemoryForReuse();
    kolib::InstallLogFileSinkFromEnvironment();
    kolib::Log(kolib::kLogInfo, "Launcher starting");
    int exitCode = 0;
    {
        // Its end is the program's shutdown: the services and windows go in their members' order.
        app::LauncherApp launcher;
        exitCode = launcher.Run(argc, argv);
    }
    kolib::Log(kolib::kLogInfo, "Launcher ending");
    return exitCode;
}
