#pragma once

#include <string>

namespace app {

// The folder where the program keeps the dictionary, the game frame and the resource cache: the `spid`
// folder beside the executable, or in the home directory when the executable lies in the desktop
// directory itself (a desktop should not fill up with data folders). Ends in "/".
std::string DataDirectoryPath(const std::string& executableDirectory, const std::string& desktopDirectory,
                              const std::string& homeDirectory, const std::string& spid);

// True when both name the same directory (symbolic links and "." resolved where the paths exist).
bool SameDirectory(const std::string& a, const std::string& b);

// Builds the path and creates what is missing of it. The path is answered whether or not creation
// succeeded (the failure is logged; the game flow reports its own errors later).
std::string PrepareDataDirectory(const std::string& executableDirectory, const std::string& desktopDirectory,
                                 const std::string& homeDirectory, const std::string& spid);

}  // namespace app
