#pragma once

#include <string>
#include <vector>

namespace tools {

// launcher-tool settings [--show-secrets] PATH
int RunSettingsCommand(const std::vector<std::string>& arguments);
extern const char* const kSettingsHelp;

}  // namespace tools
