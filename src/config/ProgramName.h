#pragma once

#include <string>

namespace config {

// The program's name as the user sees it, on its desktop launcher and in its window captions:
// `initname` (from the settings) when set, else the executable's file name without its directory and
// without the part from its last "." on.
std::string ProgramName(const std::string& initname, const std::string& executablePath);

}  // namespace config
