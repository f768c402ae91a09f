// The Launcher executable: the operator's package is appended to this program.
#include "app/ui/LauncherApp.h"
#include "base/Log.h"
#include "base/MemoryPolicy.h"

int main(int argc, char** argv) {
    kolib::KeepFreedMemoryForReuse();
    kolib::InstallLogFileSinkFromEnvironment();
    kolib::Log(kolib::kLogInfo, "Launcher starting");
    return app::LauncherApp::Instance().Run(argc, argv);
}
