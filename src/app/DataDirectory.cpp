#include "app/DataDirectory.h"

#include <limits.h>
#include <stdlib.h>

#include <cerrno>

#include "base/Log.h"
#include "base/file/FileHelpers.h"

namespace app {

namespace {

std::string Canonical(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    return trimmed;
}

}  // namespace

bool SameDirectory(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && Canonical(a) == Canonical(b);
}

std::string DataDirectoryPath(const std::string& executableDirectory, const std::string& desktopDirectory,
                              const std::string& homeDirectory, const std::string& spid) {
    std::string base =
        SameDirectory(executableDirectory, desktopDirectory) ? homeDirectory : executableDirectory;
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    return base + spid + "/";
}

std::string PrepareDataDirectory(const std::string& executableDirectory, const std::string& desktopDirectory,
                                 const std::string& homeDirectory, const std::string& spid) {
    const std::string path = DataDirectoryPath(executableDirectory, desktopDirectory, homeDirectory, spid);
    if (!kolib::file::CreateDirectoryTree(path)) {
        kolib::LogError(errno, "data directory: cannot create %s", path.c_str());
    } else {
        kolib::Log(kolib::kLogInfo, "data directory: %s", path.c_str());
    }
    return path;
}

}  // namespace app
