#pragma once

#include <string>

namespace app {

// What a self-update leaves beside the program: the replaced build, the script that swapped it in, and
// when the swap went wrong, the script's note of what happened.
inline constexpr const char* kUpdateBackupName = "Launcher_back_up.exe";
inline constexpr const char* kUpdateScriptName = "Launcher_update.bat";
inline constexpr const char* kUpdateNoteName = "Launcher_update.log";

// Logs each line of the swap's note as a warning, then deletes the leftovers in `executableDirectory`
// when they exist; failures are ignored (and logged).
void RemoveUpdateLeftovers(const std::string& executableDirectory);

}  // namespace app
