#include "app/UpdateLeftovers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "base/Log.h"

namespace app {

namespace {

// The note is a few short lines written by the swap script; more than this is not a note.
constexpr size_t kNoteLimit = 16 * 1024;

void LogUpdateNote(const std::string& path) {
    std::ifstream note(path, std::ios::binary);
    if (!note) {
        return;
    }
    std::string line;
    size_t read = 0;
    while (read < kNoteLimit && std::getline(note, line)) {
        read += line.size() + 1;
        if (!line.empty()) {
            kolib::Log(kolib::kLogWarning, "start-up: the last update did not complete: %s", line.c_str());
        }
    }
}

}  // namespace

void RemoveUpdateLeftovers(const std::string& executableDirectory) {
    LogUpdateNote(executableDirectory + "/" + kUpdateNoteName);
    for (const char* name : {kUpdateBackupName, kUpdateScriptName, kUpdateNoteName}) {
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
