/*
 * Answers the engine options for the player's start that the lookup does not find set; applying
 * them is left to the caller.
 */
#include "platform/flash/ScriptEngineTuning.h"

#include <array>

namespace platform::flash {

namespace {

// The engine's defaults are 50000 and 500.
constexpr std::array<std::pair<const char*, const char*>, 2> kPlayerStart = {{
    {"JSC_thresholdForOMGOptimizeAfterWarmUp", "500000"},
    {"JSC_thresholdForOMGOptimizeSoon", "5000"},
}};

}  // namespace

std::vector<ScriptEngineSetting> PlayerStartSettings(const std::function<const char*(const char*)>& lookup) {
    std::vector<ScriptEngineSetting> settings;
    for (const auto& [name, value] : kPlayerStart) {
        // A variable set to an empty text is not null, so it counts as set.
        if (lookup(name) == nullptr) {
            settings.push_back({name, value});
        }
    }
    return settings;
}

}  // namespace platform::flash
