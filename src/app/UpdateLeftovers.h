#pragma once

#include <string>

namespace app {

// What a self-update leaves beside the program: the replaced build and the script that swapped it in.
inline constexpr const char* kUpdateBackupName = "Launcher_back_up.exe";
inline constexpr const char* kUpdateScriptName = "Launcher_update.bat";

// Deletes both leftovers in `executableDirectory` when they exist; failures are ignored (and logged).
void RemoveUpdateLeftovers(const std::string& executableDirectory);

}  // namespace app
