/*
 * Reads the machine's and the environment's facts in one step and turns them into drawing settings
 * in another. ChooseRendering looks at nothing but the facts it is given, so the same facts give
 * the same choice. It first sets all defaults from the GL fact, then lets each forced value
 * replace its own setting or lists it as ignored.
 */
#include "platform/flash/RenderingChoice.h"

#include <glob.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace platform::flash {

namespace {

constexpr std::array<std::string_view, 3> kRenderers = {"webgl", "wgpu-webgl", "canvas"};
constexpr std::array<std::string_view, 4> kQualities = {"low", "medium", "high", "best"};

template <size_t N>
bool IsOneOf(const std::string& value, const std::array<std::string_view, N>& allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Unset and empty come out alike, so an empty variable forces nothing.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A GPU's driver offers a DRI render node; without one, or with GL forced to software, Mesa draws on the
// processor.
bool HasHardwareGl() {
    const std::string software = Environment("LIBGL_ALWAYS_SOFTWARE");
    // Any other text counts as forcing software GL, so "1" does and "0" does not.
    if (!software.empty() && software != "0" && software != "false") {
        return false;
    }
    // Zeroed first so that globfree has a valid structure to work on even when glob finds nothing.
    glob_t found = {};
    const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

}  // namespace

RenderingFacts ReadRenderingFacts() {
    RenderingFacts facts;
    facts.hardwareGl = HasHardwareGl();
    facts.renderer = Environment("LAUNCHER_FLASH_RENDERER");
    facts.quality = Environment("LAUNCHER_FLASH_QUALITY");
    facts.compositing = Environment("LAUNCHER_FLASH_COMPOSITING");
    return facts;
}

std::string RenderingChoice::Describe() const {
    return "renderer " + renderer + ", quality " + quality + ", compositing " +
           (acceleratedCompositing ? "on" : "off");
}

RenderingChoice ChooseRendering(const RenderingFacts& facts) {
    RenderingChoice choice;
    if (facts.hardwareGl) {
        choice.renderer = "webgl";
        choice.quality = "high";
        choice.acceleratedCompositing = true;
    } else {
        choice.renderer = "canvas";
        choice.quality = "high";
        choice.acceleratedCompositing = false;
    }
    // The three forced values are independent. Without hardware GL, forcing the renderer to
    // "webgl" still leaves quality "high" and compositing off.
    if (!facts.renderer.empty()) {
        // The match is exact, including case: "WebGL" is put in the ignored list and the default
        // renderer stays.
        if (IsOneOf(facts.renderer, kRenderers)) {
            choice.renderer = facts.renderer;
        } else {
            choice.ignored.push_back("LAUNCHER_FLASH_RENDERER=" + facts.renderer);
        }
    }
    if (!facts.quality.empty()) {
        if (IsOneOf(facts.quality, kQualities)) {
            choice.quality = facts.quality;
        } else {
            choice.ignored.push_back("LAUNCHER_FLASH_QUALITY=" + facts.quality);
        }
    }
    if (!facts.compositing.empty()) {
        if (facts.compositing == "on" || facts.compositing == "off") {
            // The check above leaves two possible values here, so anything but "on" means "off".
            choice.acceleratedCompositing = facts.compositing == "on";
        } else {
            choice.ignored.push_back("LAUNCHER_FLASH_COMPOSITING=" + facts.compositing);
        }
    }
    return choice;
}

}  // namespace platform::flash
