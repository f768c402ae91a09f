#pragma once

#include <string>
#include <vector>

#include "config/Settings.h"
#include "platform/uitypes/MenuItem.h"

namespace windows {

// The command ids of the game window's settings menu: 2034 + the menu record's type.
inline constexpr int kMenuIdBase = 2034;
inline constexpr int kMenuRestart = kMenuIdBase + 1;
inline constexpr int kMenuCleanCache = kMenuIdBase + 2;
inline constexpr int kMenuFullScreen = kMenuIdBase + 3;
inline constexpr int kMenuVersion = kMenuIdBase + 4;
inline constexpr int kMenuAutostart = kMenuIdBase + 5;

// The settings menu from the menu records, in record order: the version item shows its title followed
// by the version (together at most 63 bytes, cut where a character begins), the autostart item a check
// mark while autostart is on.
std::vector<platform::ui::MenuItem> BuildGameMenu(const config::Settings& settings, bool autostart);

}  // namespace windows
