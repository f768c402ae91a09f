#include "app/UpdateLeftovers.h"

#include <unistd.h>

#include <cerrno>

#include "base/Log.h"

namespace app {

void RemoveUpdateLeftovers(const std::string& executableDirectory) {
    for (const char* name : {kUpdateBackupName, kUpdateScriptName}) {
        const std::string path = executableDirectory + "/" + name;
        if (unlink(path.c_str()) == 0) {
            kolib::Log(kolib::kLogInfo, "start-up: removed update leftover %s", path.c_str());
        } else if (errno != ENOENT) {
            kolib::LogError(errno, "start-up: cannot remove update leftover %s", path.c_str());
        }
    }
}

}  // namespace app
