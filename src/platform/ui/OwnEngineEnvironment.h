#pragma once

#include <string>
#include <vector>

namespace platform::ui {

// The environment variables the program sets for its own web engine (its web processes read them as they
// start: the compositing choice, the script engine's tuning). They are meant for this program only: a
// browser or other program it opens for the user starts without them, as it would from the desktop.

// Sets `name` to `value` in the program's environment and remembers that the program set it.
void SetForOwnEngine(const std::string& name, const std::string& value);
// The names SetForOwnEngine set, in the order it set them, each once.
std::vector<std::string> NamesSetForOwnEngine();

}  // namespace platform::ui
