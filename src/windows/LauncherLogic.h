#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "platform/uitypes/Geometry.h"
#include "platform/uitypes/Keys.h"
#include "prepare/GameAddress.h"

namespace windows {

// Control ids and private numbers of the launcher window.
inline constexpr int kHtmlAreaIdBase = 150;    // + index among the HTML areas
inline constexpr int kLinkButtonIdBase = 200;  // + the link record's type
inline constexpr int kLinkOpen = 1;
inline constexpr int kLinkMinimise = 2;
inline constexpr int kLinkClose = 3;
inline constexpr int kLinkHtmlArea = 4;
inline constexpr unsigned kLoadingTextColour = 0x777777;
inline constexpr unsigned kLoadingTextBackground = 0x000000;
inline constexpr int kLoadingTextHeight = 48;

// One control the launcher makes from a link record.
struct LauncherControlPlan {
    enum class Kind { kButton, kHtmlArea };
    Kind kind = Kind::kButton;
    size_t record = 0;  // 0-based index of the link record
    int controlId = 0;
    platform::ui::Rect bounds;   // HTML areas: the record's rectangle; buttons: position only (size from
                                 // the picture)
    std::string normalPicture;   // buttons: "config/<n>_n.png", n the 1-based record number
    std::string pressedPicture;  // buttons: "config/<n>_d.png"
};

// The controls of the link records, in record order; records of other types make nothing.
std::vector<LauncherControlPlan> PlanLauncherControls(const std::vector<config::LinkRecord>& links);

// The game address of a navigation (shared with the operator's tool).
using prepare::GameAddressFromUrl;

// The caption of the launcher's questions: `initname`, or else the executable's file name without its
// directory and without the part from its last ".".
std::string ConfirmationCaption(const std::string& initname, const std::string& executablePath);

// Keys on the companion: F5 reloads the pages (consumed); every other key goes on to the control that
// has the focus (Enter and Escape are not dialog keys here).
enum class CompanionKeyAction { kPass, kReload };
CompanionKeyAction FilterCompanionKey(const platform::ui::KeyEvent& key);

// Keys on the picture window: F1…F12, and any key while Ctrl or Shift is held, are swallowed.
bool ConsumePictureWindowKey(const platform::ui::KeyEvent& key);

// Which address each HTML area loads on a reload: area k the url of the k-th HTML area record.
std::vector<std::pair<size_t, std::string>> PlanReload(const std::vector<config::LinkRecord>& links,
                                                       size_t areaCount);

}  // namespace windows
