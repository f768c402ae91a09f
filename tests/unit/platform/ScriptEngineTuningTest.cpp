/*
 * Checks that PlayerStartSettings gives a name and value for each of two JSC thresholds that the
 * environment leaves unset. Each case keeps its environment in a map behind a lookup function, so
 * the result does not depend on the variables of the process running the test.
 */
#include "platform/flash/ScriptEngineTuning.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using platform::flash::PlayerStartSettings;

constexpr const char* kAfterWarmUp = "JSC_thresholdForOMGOptimizeAfterWarmUp";
constexpr const char* kSoon = "JSC_thresholdForOMGOptimizeSoon";

TEST(ScriptEngineTuning, SetsWhatTheEnvironmentLeavesUnset) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<std::string> expected;  // "NAME=VALUE" in the order given
    };
    const Case cases[] = {
        {"nothing set", {}, {std::string(kAfterWarmUp) + "=500000", std::string(kSoon) + "=5000"}},
        {"other engine settings do not count",
         {{"JSC_useOMGJIT", "false"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}},
         {std::string(kAfterWarmUp) + "=500000", std::string(kSoon) + "=5000"}},
        {"the user's value stays", {{kAfterWarmUp, "1000"}}, {std::string(kSoon) + "=5000"}},
        // Set but empty is still the user's choice.
        {"an empty value stays", {{kSoon, ""}}, {std::string(kAfterWarmUp) + "=500000"}},
        {"all set by the user", {{kAfterWarmUp, "1"}, {kSoon, "2"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent name gives null, a name set to nothing gives a pointer to an empty string. The
        // two must stay distinct, or the empty-value case would get both settings back. The
        // pointer leads into the case's map, which outlives the call.
        const auto lookup = [&c](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found != c.environment.end() ? found->second.c_str() : nullptr;
        };
        std::vector<std::string> got;
        for (const auto& setting : PlayerStartSettings(lookup)) {
            got.push_back(setting.name + "=" + setting.value);
        }
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
