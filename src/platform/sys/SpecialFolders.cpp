/*
 * Locates the home and desktop folders from the environment, with fallbacks. The desktop lookup
 * first settles the home directory, then reads user-dirs.dirs and hands its text to the parser,
 * which touches no files itself and so takes the home directory as an argument. An empty answer
 * from the parser leads to the Desktop folder below home.
 */
#include "platform/sys/SpecialFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::sys {

namespace {

// Stops at one character so that the root "/" does not turn into an empty string.
std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

std::string GetHomeDirectory() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset and leads to the password database.
    if (home != nullptr && *home != '\0') {
        return StripTrailingSlashes(home);
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? StripTrailingSlashes(entry->pw_dir) : std::string();
}

std::string ParseUserDirsDesktop(const std::string& fileText, const std::string& home) {
    std::istringstream lines(fileText);
    std::string line;
    std::string found;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        static const std::string kKey = "XDG_DESKTOP_DIR=";
        // The key must be followed directly by "=", so a line with a space before it is passed
        // over.
        if (line.compare(start, kKey.size(), kKey) != 0) {
            continue;
        }
        std::string value = line.substr(start + kKey.size());
        // The carriage return is trimmed too, or a file with CRLF line ends would hide the closing
        // quote from the check below.
        const size_t end = value.find_last_not_of(" \t\r");
        value = end == std::string::npos ? std::string() : value.substr(0, end + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (value.rfind("$HOME", 0) == 0) {
            // With home /home/a, "$HOME/Desk/" drops its five-character prefix and becomes
            // /home/a/Desk/, then loses the last slash below.
            value = home + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;  // the format allows only $HOME-relative or absolute paths
        }
        // The loop goes on, so the last valid line wins, and a later invalid one leaves the
        // earlier result in place.
        found = StripTrailingSlashes(value);
    }
    return found;
}

std::string GetDesktopDirectory() {
    const std::string home = GetHomeDirectory();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string configDir =
        configHome != nullptr && *configHome == '/' ? std::string(configHome) : home + "/.config";
    std::ifstream file(configDir + "/user-dirs.dirs");
    if (file) {
        std::stringstream text;
        text << file.rdbuf();
        std::string desktop = ParseUserDirsDesktop(text.str(), home);
        if (!desktop.empty()) {
            return desktop;
        }
    }
    return home + "/Desktop";
}

}  // namespace platform::sys
