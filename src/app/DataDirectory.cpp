/*
 * Picks the folder for the program's data by trying candidates in order until one can be written.
 * DataDirectoryCandidates builds the list, ChooseDataDirectory walks it with the preparer it is
 * given, and PrepareDataDirectory supplies the real one and logs the outcome. The refused folders
 * and their error numbers travel in the result, from which NoDataDirectoryMessage builds its text.
 */
#include "app/DataDirectory.h"

#include <limits.h>
#include <stdlib.h>

#include <cstring>

#include "base/Log.h"
#include "base/file/WritableDirectory.h"
#include "platform/sys/WebDataFolders.h"

namespace app {

namespace {

std::string Canonical(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist; then only trailing slashes are dropped, so
    // "/opt/game//" becomes "/opt/game" while links and "." stay. The size check keeps "/" itself
    // whole.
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
    // Two empty paths would compare equal, so without these checks two unknown directories would
    // send the data to the home directory.
    return !a.empty() && !b.empty() && Canonical(a) == Canonical(b);
}

std::string DataDirectoryPath(const std::string& executableDirectory, const std::string& desktopDirectory,
                              const std::string& homeDirectory, const std::string& spid) {
    std::string base =
        SameDirectory(executableDirectory, desktopDirectory) ? homeDirectory : executableDirectory;
    // The slash is added only where it is missing: "/opt/game" and "/opt/game/" with spid "42"
    // both give "/opt/game/42/".
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    return base + spid + "/";
}

std::vector<std::string> DataDirectoryCandidates(const DataDirectoryPlace& place) {
    std::vector<std::string> candidates{DataDirectoryPath(place.executableDirectory, place.desktopDirectory,
                                                          place.homeDirectory, place.spid)};
    const std::string xdg = platform::sys::XdgDataFolderFor(
                                place.programName, place.xdgDataHome ? place.xdgDataHome->c_str() : nullptr,
                                place.homeDirectory) +
                            "/" + place.spid + "/";
    // Leaving out an equal path keeps the same folder from being tried and reported twice.
    if (xdg != candidates.front()) {
        candidates.push_back(xdg);
    }
    return candidates;
}

DataDirectoryChoice ChooseDataDirectory(const DataDirectoryPlace& place, const DirectoryPreparer& prepare) {
    DataDirectoryChoice choice;
    for (const std::string& candidate : DataDirectoryCandidates(place)) {
        const int error = prepare(candidate);
        if (error == 0) {
            choice.path = candidate;
            break;
        }
        choice.refused.emplace_back(candidate, error);
    }
    return choice;
}

DataDirectoryChoice PrepareDataDirectory(const DataDirectoryPlace& place) {
    DataDirectoryChoice choice = ChooseDataDirectory(place, kolib::file::PrepareWritableDirectory);
    // Every candidate ends in "/", so an empty path can only mean that all were refused.
    if (choice.path.empty()) {
        for (const auto& [path, error] : choice.refused) {
            kolib::LogError(error, "data directory: cannot write %s:", path.c_str());
        }
        return choice;
    }
    if (!choice.refused.empty()) {
        // There are at most two candidates, so once one is chosen, front() is the only refusal.
        const auto& [path, error] = choice.refused.front();
        kolib::LogError(error, "data directory: using %s, as %s cannot be written:", choice.path.c_str(),
                        path.c_str());
    }
    kolib::Log(kolib::kLogInfo, "data directory: %s", choice.path.c_str());
    return choice;
}

std::string NoDataDirectoryMessage(const DataDirectoryChoice& choice) {
    std::string text = "The game's data folder cannot be written:";
    for (const auto& [path, error] : choice.refused) {
        text += "\n" + path + ": " + std::strerror(error);
    }
    return text;
}

}  // namespace app
