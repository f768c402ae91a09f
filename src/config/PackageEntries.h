#pragma once

#include <string>
#include <vector>

#include "config/Settings.h"

namespace config {

// The package entries the windows read besides the settings.
inline constexpr const char* kLauncherPictureEntry = "config/main1.png";   // the launcher window
inline constexpr const char* kSpriteSheetEntry = "config/style.png";       // game and loading window
inline constexpr const char* kLogoEntry = "config/logo.png";               // the game window's logo
inline constexpr const char* kLoadingPictureEntry = "config/update.png";   // the loading window
inline constexpr const char* kLauncherMovieEntry = "config/launcher.swf";  // the Flash launcher

// The picture of skinned button `number` (a 1-based link record number, or a picture record's count):
// "config/<number>_n.png" normal, "config/<number>_d.png" pressed.
std::string ButtonPictureEntry(long long number, bool pressed);

// One picture a window of the client reads from the package.
struct PackagePictureUse {
    std::string entry;
    std::string usedFor;  // which window and what for, in words
};

// Every picture the windows read with these settings, in the order the program meets them: the
// launcher picture and its link buttons' pictures, the loading window's picture, sprite sheet and close
// button, the game window's logo. The sprite sheet is named once.
std::vector<PackagePictureUse> PicturesTheWindowsRead(const Settings& settings);

}  // namespace config
