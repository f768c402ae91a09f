#pragma once

#include <string>

namespace platform::sys {

// The user's home directory ($HOME, else the password database); empty when unknown.
std::string GetHomeDirectory();

// The XDG desktop directory: XDG_DESKTOP_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config), with $HOME expanded, else ~/Desktop. Without a trailing "/".
std::string GetDesktopDirectory();

// Reads XDG_DESKTOP_DIR out of the text of a user-dirs.dirs file; empty when absent.
std::string ParseUserDirsDesktop(const std::string& fileText, const std::string& home);

}  // namespace platform::sys
