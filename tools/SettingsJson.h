#pragma once

#include <string>

#include "config/Settings.h"

namespace tools {

// The settings record as one JSON object: the scalars of the field list under their key names and in its
// order (flags and colours as numbers), the lists under "link", "menu", "gamePic" and "gamebutton",
// "tipmsg" and "edgeImage" as arrays. The game frame key is printed as asterisks of its length unless
// `showSecrets` is set.
std::string SettingsToJson(const config::Settings& settings, bool showSecrets);

}  // namespace tools
