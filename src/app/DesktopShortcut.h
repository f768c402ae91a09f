#pragma once

#include <string>

namespace app {

// Writes a path as the program part of a desktop entry's Exec key: quoted when it holds a reserved
// character, with the escapes of the desktop-entry format ("%" doubled, then the string-value escapes).
std::string DesktopExecValue(const std::string& path);

// The program that an Exec value starts (its first argument, quoting and escapes undone); empty when the
// value cannot be read.
std::string DesktopExecTarget(const std::string& execValue);

// True when one of the first 1001 "*.desktop" files in `desktopFolder` starts `targetPath`.
bool ShortcutExists(const std::string& targetPath, const std::string& desktopFolder);

// Writes a desktop launcher for `targetPath` at `linkPath`, replacing a file of that name. Answers false
// when it cannot be written.
bool CreateShortcut(const std::string& targetPath, const std::string& linkPath, const std::string& name);

// The start-up step: unless the program runs from the desktop folder itself or a launcher to it exists
// already, make "<program name>.desktop" there. Failures are only logged; the next start tries again.
void EnsureDesktopShortcut(const std::string& executablePath, const std::string& desktopFolder,
                           const std::string& initname);

}  // namespace app
