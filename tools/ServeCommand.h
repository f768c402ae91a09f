#pragma once

#include <string>
#include <vector>

namespace tools {

// launcher-tool serve --port P --cache DIR --cdn URL --dictionary FILE [--suffix LIST]
int RunServeCommand(const std::vector<std::string>& arguments);
extern const char* const kServeHelp;

}  // namespace tools
