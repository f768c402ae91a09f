#pragma once

#include <string>
#include <vector>

namespace platform::sys {

// Starts `argv` (argv[0] is the program's path) as a detached process: a new session without a terminal,
// standard streams on /dev/null, at the caller's scheduling priority. Answers false when it cannot be
// started.
bool SpawnDetached(const std::vector<std::string>& argv);

// Ends the process at once with `code`, without running destructors or exit handlers.
[[noreturn]] void ExitProcessNow(int code);

}  // namespace platform::sys
