#pragma once

#include <string>
#include <vector>

namespace tools {

extern const char* const kDoctorHelp;

// launcher-tool doctor PACKED_CLIENT [--port N] [--game URL] [--deep] [--json]
int RunDoctorCommand(const std::vector<std::string>& arguments);

}  // namespace tools
