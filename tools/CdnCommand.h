#pragma once

#include <string>
#include <vector>

namespace tools {

// launcher-tool cdn --resources DIR --frame MOVIE --out DIR [...]: builds the tree an operator uploads
// to the content-delivery server.
int RunCdnCommand(const std::vector<std::string>& arguments);
extern const char* const kCdnHelp;

}  // namespace tools
