#pragma once

#include <string>

namespace app {

// The Exec value of the [Desktop Entry] group of a launcher's text (blanks around "=" and the value
// ignored); empty when there is none.
std::string LauncherExecValue(const std::string& text);

// True when one of the first 1001 "*.desktop" files in `desktopFolder` starts `targetPath`. Only regular
// files are read (a link, FIFO or device is passed over), and only their first 8 KiB.
bool ShortcutExists(const std::string& targetPath, const std::string& desktopFolder);

// Writes a desktop launcher for `targetPath` at `linkPath` through a temporary file renamed over the
// name, so a link of that name is replaced, not followed. Answers false when it cannot be written.
bool CreateShortcut(const std::string& targetPath, const std::string& linkPath, const std::string& name);

// The start-up step: unless the program runs from the desktop folder itself or a launcher to it exists
// already, make "<program name>.desktop" there. Failures are only logged; the next start tries again.
void EnsureDesktopShortcut(const std::string& executablePath, const std::string& desktopFolder,
                           const std::string& initname);

}  // namespace app
