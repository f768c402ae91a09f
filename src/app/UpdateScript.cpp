#include "app/UpdateScript.h"

#include "app/UpdateLeftovers.h"
#include "base/file/FileHelpers.h"

namespace app {

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string UpdateScriptText(const std::string& programPath, const std::string& downloadedPath,
                             int delaySeconds) {
    const std::string folder = kolib::file::GetDirectoryPart(programPath);
    const std::string backup = (folder.empty() ? std::string() : folder + "/") + kUpdateBackupName;
    const std::string program = ShellQuote(programPath);
    // Each step runs even when the one before failed, as the program's swap always has; the next start
    // of the program removes this script and the backup. Only the steps are niced: an unprivileged
    // process cannot undo a niceness, and the new program is the player's whole game session.
    const std::string idle = "nice -n 19 ";
    return "#!/bin/sh\n" + idle + "sleep " + std::to_string(delaySeconds) + "\n" + idle + "mv -f " + program +
           " " + ShellQuote(backup) + "\n" + idle + "mv -f " + ShellQuote(downloadedPath) + " " + program +
           "\n" + idle + "chmod 755 " + program + "\n" + "exec " + program + " </dev/null >/dev/null 2>&1\n";
}

std::string UpdateDownloadPath(const std::string& programFolder, unsigned long long tick,
                               const std::string& exeUrl) {
    const size_t separator = exeUrl.find_last_of("/\\");
    const std::string last = separator == std::string::npos ? exeUrl : exeUrl.substr(separator + 1);
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder + std::to_string(tick) + last;
}

}  // namespace app
