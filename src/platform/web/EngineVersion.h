#pragma once

#include <string>

namespace platform::web {

// The version text of the embedded web engine, "major.minor.micro" (the browser version that the
// browser-emulation step reads).
std::string EngineVersionText();

}  // namespace platform::web
