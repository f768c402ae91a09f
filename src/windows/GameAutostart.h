#pragma once

#include <string>

namespace windows {

// Start with the desktop session: an XDG autostart entry "<program name>.desktop" that starts the
// executable with "/autorun" (which starts it hidden), mirrored as "AutoBoot" = "1" / "0" in section
// "Setup" of the file "config.ini". The window reads its state from the mirror only.

// The program name of the entry: the executable's file name without its directory and without the
// part from its last "." on. (Not `initname`: the entry belongs to this executable.)
std::string AutostartName(const std::string& executablePath);

// The XDG configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
// `xdgConfigHome` may be null.
std::string ConfigHomeDirectory(const char* xdgConfigHome, const std::string& homeDirectory);

// "<config home>/autostart/<program name>.desktop".
std::string AutostartEntryPath(const std::string& configHome, const std::string& executablePath);

// The entry's text. The executable's path is quoted and escaped for the desktop-entry format, so a
// path with blanks, quotes or "%" starts exactly that file and nothing else.
std::string AutostartEntryText(const std::string& executablePath);

// Where "config.ini" lies: beside the executable, or in the home directory (which stands for the
// drive's root) when the executable lies in the desktop folder itself. The two folders are compared
// as texts, each with one trailing "/".
std::string AutostartMirrorPath(const std::string& executableDirectory, const std::string& desktopDirectory,
                                const std::string& homeDirectory);

// Autostart is on when the mirror's "AutoBoot" (read as a C-style decimal, default 0) is 1 or more.
bool ReadAutostartMirror(const std::string& mirrorPath);

// Writes "AutoBoot" into the mirror, keeping whatever else the file holds. False when it cannot be
// written.
bool WriteAutostartMirror(const std::string& mirrorPath, bool on);

struct AutostartFiles {
    std::string entryPath;
    std::string mirrorPath;
    std::string executablePath;
};

// Turns autostart over from `on`: off removes the entry and writes "0", on writes the entry (making its
// folder) and "1". Failures are logged only; the answer, the new state, is !on regardless.
bool ToggleAutostart(bool on, const AutostartFiles& files);

}  // namespace windows
