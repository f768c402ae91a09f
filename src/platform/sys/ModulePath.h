#pragma once

#include <string>

namespace platform::sys {

// The full path of the running executable; empty when it cannot be found.
std::string GetModulePath();

// The directory part of the executable's path, without a trailing "/".
std::string GetModuleDirectory();

}  // namespace platform::sys
