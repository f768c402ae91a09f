/*
 * Builds the per-program data and cache folder paths from the XDG variables, the home directory
 * and the program's name. Only the last function reads the environment; the others work purely on
 * their arguments and create nothing on disk. Both paths end in the same cleaned name.
 */
#include "platform/sys/WebDataFolders.h"

#include <cstdlib>

#include "platform/sys/SpecialFolders.h"

namespace platform::sys {

namespace {

constexpr const char* kFallbackName = "launcher";

// An unset, empty or relative value falls back to the default below home.
std::string XdgFolder(const char* value, const std::string& home, const char* defaultBelowHome) {
    if (value != nullptr && value[0] == '/') {
        std::string folder = value;
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    }
    std::string base = home;
    // Unlike the loop above, this may empty the string: a home of "/" then gives "/.cache" rather
    // than "//.cache".
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base + "/" + defaultBelowHome;
}

}  // namespace

std::string FolderNameOf(const std::string& programName, const std::string& fallback) {
    std::string name;
    for (const char c : programName) {
        if (c != '\0') {
            // A slash would split the name into nested folders, so "a/b" becomes "a_b"; NUL
            // characters are dropped, as they would cut the path short in C calls.
            name += c == '/' ? '_' : c;
        }
    }
    // "." and ".." would lead to the shared base folder or its parent instead of a folder of the
    // program's own.
    if (name.empty() || name == "." || name == "..") {
        return fallback;
    }
    return name;
}

std::string XdgDataFolderFor(const std::string& programName, const char* xdgDataHome,
                             const std::string& homeDirectory) {
    return XdgFolder(xdgDataHome, homeDirectory, ".local/share") + "/" +
           FolderNameOf(programName, kFallbackName);
}

WebDataFolders WebDataFoldersFor(const std::string& programName, const char* xdgDataHome,
                                 const char* xdgCacheHome, const std::string& homeDirectory) {
    return {
        XdgDataFolderFor(programName, xdgDataHome, homeDirectory),
        XdgFolder(xdgCacheHome, homeDirectory, ".cache") + "/" + FolderNameOf(programName, kFallbackName)};
}

WebDataFolders CurrentWebDataFolders(const std::string& programName) {
    return WebDataFoldersFor(programName, std::getenv("XDG_DATA_HOME"), std::getenv("XDG_CACHE_HOME"),
                             GetHomeDirectory());
}

}  // namespace platform::sys
