#pragma once

#include <string>

namespace app {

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
