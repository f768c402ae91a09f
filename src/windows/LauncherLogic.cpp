/*
 * Holds the launcher's decisions as plain functions: which controls the link records produce, what
 * a reload loads, and which keys are taken. PlanLauncherControls and PlanReload both number the
 * HTML areas by counting kLinkHtmlArea records in order, and must go on doing so for a reload to
 * reach the right area.
 */
#include "windows/LauncherLogic.h"

#include <cstdio>

#include "config/PackageEntries.h"
#include "config/ProgramName.h"

namespace windows {

std::vector<LauncherControlPlan> PlanLauncherControls(const std::vector<config::LinkRecord>& links) {
    std::vector<LauncherControlPlan> plan;
    int areas = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        const config::LinkRecord& link = links[i];
        LauncherControlPlan item;
        item.record = i;
        if (link.type == kLinkOpen || link.type == kLinkMinimise || link.type == kLinkClose) {
            item.kind = LauncherControlPlan::Kind::kButton;
            item.controlId = kLinkButtonIdBase + link.type;
            item.bounds = platform::ui::Rect{link.x, link.y, 0, 0};
            // Picture numbers count every record, including HTML areas and skipped types: a button
            // in the third record uses number 3 even if it is the first button.
            item.normalPicture = config::ButtonPictureEntry(static_cast<long long>(i + 1), false);
            item.pressedPicture = config::ButtonPictureEntry(static_cast<long long>(i + 1), true);
        } else if (link.type == kLinkHtmlArea) {
            item.kind = LauncherControlPlan::Kind::kHtmlArea;
            // Areas are numbered among themselves, so ids run 150, 151 and so on whatever records
            // lie between. Buttons take their id from the type instead, and two of the same type
            // share one.
            item.controlId = kHtmlAreaIdBase + areas++;
            item.bounds = platform::ui::Rect{link.x, link.y, link.width, link.height};
        } else {
            continue;
        }
        plan.push_back(item);
    }
    return plan;
}

std::string ConfirmationCaption(const std::string& initname, const std::string& executablePath) {
    // The same name the desktop launcher carries.
    return config::ProgramName(initname, executablePath);
}

CompanionKeyAction FilterCompanionKey(const platform::ui::KeyEvent& key) {
    return key.code == platform::ui::KeyCode::kF5 ? CompanionKeyAction::kReload : CompanionKeyAction::kPass;
}

bool ConsumePictureWindowKey(const platform::ui::KeyEvent& key) {
    return platform::ui::IsFunctionKey(key.code) || key.ctrl || key.shift;
}

std::vector<std::pair<size_t, std::string>> PlanReload(const std::vector<config::LinkRecord>& links,
                                                       size_t areaCount) {
    std::vector<std::pair<size_t, std::string>> plan;
    size_t area = 0;
    for (const config::LinkRecord& link : links) {
        if (link.type != kLinkHtmlArea) {
            continue;
        }
        // Stops when the records outnumber the areas that exist, so no pair names an index at or
        // beyond areaCount; with fewer records, the remaining areas get no entry.
        if (area >= areaCount) {
            break;
        }
        plan.emplace_back(area++, link.url);
    }
    return plan;
}

}  // namespace windows
