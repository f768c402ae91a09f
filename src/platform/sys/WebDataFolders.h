#pragma once

#include <string>

namespace platform::sys {

// Where the program's web views keep what they keep between runs: cookies, local storage and the
// other website data under the user's XDG data folder, the web caches under the XDG cache folder, both
// in a folder named after the program, so that two operators' clients on one machine never share them.
// Paths end without "/".
struct WebDataFolders {
    std::string data;   // $XDG_DATA_HOME/<program>
    std::string cache;  // $XDG_CACHE_HOME/<program>
};

// The program name as one path component: "/" becomes "_"; a name that is empty, "." or ".." (it comes
// from the operator's settings and must not lead out of the XDG folders) becomes `fallback`.
std::string FolderNameOf(const std::string& programName, const std::string& fallback);

// The folders from the values of XDG_DATA_HOME and XDG_CACHE_HOME (null when unset). A value that is
// not an absolute path is invalid under the XDG rules and is ignored: then ~/.local/share and ~/.cache.
WebDataFolders WebDataFoldersFor(const std::string& programName, const char* xdgDataHome,
                                 const char* xdgCacheHome, const std::string& homeDirectory);

// The program's folder in the XDG data folder alone: $XDG_DATA_HOME/<program>, by the same rules.
std::string XdgDataFolderFor(const std::string& programName, const char* xdgDataHome,
                             const std::string& homeDirectory);

// The same for the running process, from its environment.
WebDataFolders CurrentWebDataFolders(const std::string& programName);

}  // namespace platform::sys
