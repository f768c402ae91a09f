#pragma once

#include <string>
#include <vector>

#include "platform/flash/FlashValue.h"

namespace platform::flash {

// Page-script literals for values the host hands to the page. Strings are written as JSON strings: the
// bytes stand as they are except quotes, backslashes, control characters and the two line separators
// that end a script line, which are escaped.
std::string ScriptString(const std::string& text);
// A script array of the values (numbers as numbers, strings as strings, true, false, null, undefined,
// arrays and objects).
std::string ScriptArray(const std::vector<FlashValue>& values);

}  // namespace platform::flash
