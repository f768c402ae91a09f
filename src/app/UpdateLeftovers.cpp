#include "app/UpdateLeftovers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/Log.h"

namespace app {

void RemoveUpdateLeftovers(const std::string& executableDirectory) {
    for (const char* name : {kUpdateBackupName, kUpdateScriptName}) {
        const std::string path = executableDirectory + "/" + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
            continue;  // a read-only folder refuses even to unlink what is not there: nothing to say
        }
        if (unlink(path.c_str()) == 0) {
            kolib::Log(kolib::kLogInfo, "start-up: removed update leftover %s", path.c_str());
        } else if (errno != ENOENT) {
            kolib::LogError(errno, "start-up: cannot remove update leftover %s", path.c_str());
        }
    }
}

}  // namespace app
