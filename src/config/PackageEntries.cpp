/*
 * Names the button pictures inside the package and lists the pictures the windows need for given
 * settings, each with a phrase saying where it is used. It works from the settings alone and opens
 * no package, so being listed does not mean that an entry exists.
 */
#include "config/PackageEntries.h"

namespace config {

namespace {

// The link record types that make a skinned button (open, minimise, close).
bool IsLinkButton(int type) {
    return type >= 1 && type <= 3;
}

// The loading window's close button takes its pictures' number from this picture record's count.
constexpr int kLoadingCloseButtonPicture = 19;

}  // namespace

// Number 3 gives "config/3_n.png", or "config/3_d.png" when pressed.
std::string ButtonPictureEntry(long long number, bool pressed) {
    return "config/" + std::to_string(number) + (pressed ? "_d.png" : "_n.png");
}

std::vector<PackagePictureUse> PicturesTheWindowsRead(const Settings& settings) {
    std::vector<PackagePictureUse> uses;
    uses.push_back({kLauncherPictureEntry, "the launcher window"});
    for (size_t i = 0; i < settings.links.size(); ++i) {
        // The number is the link's position from 1, not a count of buttons: if only links 1 and 3
        // are buttons, pictures 1 and 3 are listed.
        if (IsLinkButton(settings.links[i].type)) {
            const std::string what = "the button of [link" + std::to_string(i + 1) + "]";
            uses.push_back({ButtonPictureEntry(static_cast<long long>(i + 1), false), what});
            uses.push_back({ButtonPictureEntry(static_cast<long long>(i + 1), true), what + ", pressed"});
        }
    }
    uses.push_back({kLoadingPictureEntry, "the loading window"});
    uses.push_back({kSpriteSheetEntry, "the loading and the game window's sprite sheet"});
    // The record's count serves as a picture number, not a quantity: 25 means "config/25_n.png"
    // and "config/25_d.png". Without the record no close button picture is listed.
    if (const PictureRecord* close = FindPicture(settings, kLoadingCloseButtonPicture)) {
        const std::string what = "the loading window's close button ([gamePic19] count)";
        uses.push_back({ButtonPictureEntry(close->count, false), what});
        uses.push_back({ButtonPictureEntry(close->count, true), what + ", pressed"});
    }
    uses.push_back({kLogoEntry, "the game window's logo"});
    return uses;
}

}  // namespace config
