#pragma once

#include <string>

namespace app {

// Quotes a text as one word for POSIX sh: in single quotes, each ' written as '\''. Nothing inside
// (spaces, ", $, `, \) keeps a meaning to the shell.
std::string ShellQuote(const std::string& text);

// The swap script that runs after the program has ended: wait about five seconds, move the program to
// "Launcher_back_up.exe" beside it, give the downloaded file the program's name and the run bit, start it.
// When the downloaded file cannot take the program's place, the backup is moved back before the start,
// and the reason goes into "Launcher_update.log" beside the program for the next start to log.
// The waiting and the swap steps run at the lowest priority (`nice -n 19`); the new program is started
// with the script's own priority, since a niceness once raised cannot be lowered again.
std::string UpdateScriptText(const std::string& programPath, const std::string& downloadedPath,
                             int delaySeconds = 5);

// The downloaded file's path: the program folder, the tick count in decimal, then the last component of
// `exeUrl` (after its last "/" or "\").
std::string UpdateDownloadPath(const std::string& programFolder, unsigned long long tick,
                               const std::string& exeUrl);

}  // namespace app
