/*
 * Picks the tray icon kind by testing the three facts in order of preference, so the first match
 * decides.
 */
#include "platform/ui/TrayBackend.h"

namespace platform::ui {

TrayBackend ChooseTrayBackend(bool sessionBus, bool watcherPresent, bool x11Display) {
    if (sessionBus && watcherPresent) {
        return TrayBackend::kStatusNotifier;
    }
    if (x11Display) {
        return TrayBackend::kXEmbed;
    }
    return sessionBus ? TrayBackend::kStatusNotifier : TrayBackend::kNone;
}

}  // namespace platform::ui
