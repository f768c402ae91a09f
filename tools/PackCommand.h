#pragma once

#include <string>
#include <vector>

namespace tools {

// launcher-tool pack --exe PATH --config DIR --out PATH
int RunPackCommand(const std::vector<std::string>& arguments);
extern const char* const kPackHelp;

}  // namespace tools
