#pragma once

#include <string>

namespace platform::ui {

// Opens an address with the desktop's default handler for its scheme. Answers false when no handler
// takes it; nothing is shown to the user.
bool OpenWithDefaultHandler(const std::string& address);

}  // namespace platform::ui
