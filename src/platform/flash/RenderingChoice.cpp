#include "platform/flash/RenderingChoice.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace platform::flash {

namespace {

constexpr std::array<std::string_view, 3> kRenderers = {"webgl", "wgpu-webgl", "canvas"};
constexpr std::array<std::string_view, 4> kQualities = {"low", "medium", "high", "best"};

template <size_t N>
bool IsOneOf(const std::string& value, const std::array<std::string_view, N>& allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

}  // namespace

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
    if (!facts.renderer.empty()) {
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
            choice.acceleratedCompositing = facts.compositing == "on";
        } else {
            choice.ignored.push_back("LAUNCHER_FLASH_COMPOSITING=" + facts.compositing);
        }
    }
    return choice;
}

}  // namespace platform::flash
