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
    const std::string beside = folder.empty() ? std::string() : folder + "/";
    const std::string backupPath = beside + kUpdateBackupName;
    const std::string program = ShellQuote(programPath);
    const std::string backup = ShellQuote(backupPath);
    const std::string downloaded = ShellQuote(downloadedPath);
    const std::string note = ShellQuote(beside + kUpdateNoteName);
    // The tool's own message (kept in $why) and a line of ours.
    const auto tell = [&](const std::string& line) {
        return "printf '%s\\n' \"$why\" " + ShellQuote(line) + " >>" + note;
    };
    // The player must always be left with a program under its own name: the new build takes that name
    // only once the running one is aside, and when it cannot, the running one is moved back. What went
    // wrong goes into a note that the next start logs; a swap that worked leaves none. Only the steps are
    // niced: an unprivileged process cannot undo a niceness, and the program started at the end is the
    // player's whole game session.
    const std::string idle = "nice -n 19 ";
    std::string text = "#!/bin/sh\n";
    text += idle + "sleep " + std::to_string(delaySeconds) + "\n";
    text += "if why=$(" + idle + "mv -f " + program + " " + backup + " 2>&1); then\n";
    text += "  if why=$(" + idle + "mv -f " + downloaded + " " + program + " 2>&1 && " + idle + "chmod 755 " +
            program + " 2>&1); then :; else\n";
    text += "    " +
            tell(downloadedPath + " could not take the place of " + programPath +
                 "; the running build is put back") +
            "\n";
    text += "    why=$(" + idle + "mv -f " + backup + " " + program + " 2>&1) || " +
            tell("the running build could not be put back; it is " + backupPath) + "\n";
    text += "  fi\n";
    text += "else\n";
    text +=
        "  " +
        tell(programPath + " could not be moved aside; it stays, " + downloadedPath + " was not installed") +
        "\n";
    text += "fi\n";
    text += "exec " + program + " </dev/null >/dev/null 2>&1\n";
    return text;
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
