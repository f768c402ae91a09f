#pragma once

#include <string>

namespace platform::ui {

// True for an http:// or https:// address (scheme compared without regard to case).
bool IsWebAddress(const std::string& address);

// Opens an address with the desktop's default handler for its scheme. Answers false when no handler
// takes it; nothing is shown to the user.
bool OpenWithDefaultHandler(const std::string& address);

}  // namespace platform::ui
