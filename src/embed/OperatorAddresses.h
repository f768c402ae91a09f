#pragma once

#include <string>
#include <vector>

#include "config/Settings.h"

namespace embed {

// The addresses the operator's settings name, whose hosts the movies' HTTP reaches freely: the first
// game address, the game-link header, the launcher's links, the title-bar buttons' links, the
// outside-address page and the update server. Texts that are not http or https addresses are left out.
std::vector<std::string> OperatorAddressesOf(const config::Settings& settings);

}  // namespace embed
