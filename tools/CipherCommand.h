#pragma once

#include <string>
#include <vector>

namespace tools {

// launcher-tool encipher --key K IN OUT: turns a movie into a game frame file the client can read.
int RunEncipherCommand(const std::vector<std::string>& arguments);
// launcher-tool decipher --key K IN OUT: gives back the movie of a game frame file.
int RunDecipherCommand(const std::vector<std::string>& arguments);

extern const char* const kEncipherHelp;
extern const char* const kDecipherHelp;

}  // namespace tools
