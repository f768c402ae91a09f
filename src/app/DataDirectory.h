#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// The folder where the program keeps the dictionary, the game frame and the resource cache: the `spid`
// folder beside the executable, or in the home directory when the executable lies in the desktop
// directory itself (a desktop should not fill up with data folders). Ends in "/".
std::string DataDirectoryPath(const std::string& executableDirectory, const std::string& desktopDirectory,
                              const std::string& homeDirectory, const std::string& spid);

// True when both name the same directory (symbolic links and "." resolved where the paths exist).
bool SameDirectory(const std::string& a, const std::string& b);

// What decides where the data directory goes.
struct DataDirectoryPlace {
    std::string executableDirectory;
    std::string desktopDirectory;
    std::string homeDirectory;
    std::optional<std::string> xdgDataHome;  // the variable's value; nullopt when it is unset
    std::string programName;                 // `initname`, else the executable's name
    std::string spid;
};

// The places the data directory may take, in the order they are tried: the one above
// (DataDirectoryPath), then, for a program installed where its player cannot write (a system folder, a
// read-only or shared mount, another user's copy), $XDG_DATA_HOME/<program>/<spid>/ beside the program's
// web data (~/.local/share when the variable is unset, empty or not absolute). Both end in "/"; the
// second is left out when it is the first.
std::vector<std::string> DataDirectoryCandidates(const DataDirectoryPlace& place);

// Creates a directory and proves it can be written: 0, or the errno of the failure.
using DirectoryPreparer = std::function<int(const std::string& path)>;

struct DataDirectoryChoice {
    std::string path;  // the first candidate that could be written; empty when none could
    // The candidates tried before it (all of them when none could be written), each with its errno.
    std::vector<std::pair<std::string, int>> refused;
};

// Tries the candidates in order with `prepare` and takes the first that can be written.
DataDirectoryChoice ChooseDataDirectory(const DataDirectoryPlace& place, const DirectoryPreparer& prepare);

// ChooseDataDirectory on the real file system, logged: the chosen folder, and once, why the folder
// beside the executable was passed over.
DataDirectoryChoice PrepareDataDirectory(const DataDirectoryPlace& place);

// The text start-up shows when no data directory can be written: each folder tried with the system's
// reason.
std::string NoDataDirectoryMessage(const DataDirectoryChoice& choice);

}  // namespace app
