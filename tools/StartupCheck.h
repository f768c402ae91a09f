#pragma once

#include <string>

#include "config/LauncherConfig.h"

namespace tools {

// Runs the client's own configuration check on a packed executable. When the client would refuse to
// start, its message has gone to standard error (as "caption: text"); for the one refusal the client
// makes without a message, the tool says so in words of its own.
bool CheckPackedExecutable(config::LauncherConfig& config, const std::string& path);

}  // namespace tools
