/*
 * Checks how ChooseRendering turns a hardware flag and three strings forced by the user into a
 * renderer, a quality and a compositing switch. One table pairs facts with expected choices,
 * covering the defaults, the overrides and rejected values. A second test pins the text that
 * Describe builds from the same result.
 */
#include "platform/flash/RenderingChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::flash::ChooseRendering;
using platform::flash::RenderingChoice;
using platform::flash::RenderingFacts;

TEST(RenderingChoice, CheapestCorrectDrawingPerMachineAndWhatTheUserForces) {
    struct Case {
        const char* name;
        RenderingFacts facts;
        std::string renderer;
        std::string quality;
        bool compositing;
        std::vector<std::string> ignored;
    };
    // Facts are listed as hardware GL, then forced renderer, quality and compositing; an empty
    // string forces nothing. Compositing follows the hardware flag, not the renderer: forcing
    // wgpu-webgl without hardware leaves it off, and forcing it on leaves the renderer at canvas.
    const Case cases[] = {
        // Without a GPU every GL pixel is drawn and read back by the processor.
        {"software GL", {false, "", "", ""}, "canvas", "high", false, {}},
        {"hardware GL", {true, "", "", ""}, "webgl", "high", true, {}},
        {"forced renderer", {false, "wgpu-webgl", "", ""}, "wgpu-webgl", "high", false, {}},
        {"forced quality", {true, "", "low", ""}, "webgl", "low", true, {}},
        {"forced compositing on", {false, "", "", "on"}, "canvas", "high", true, {}},
        {"forced compositing off", {true, "canvas", "best", "off"}, "canvas", "best", false, {}},
        {"unknown values do not count",
         {false, "opengl", "ultra", "yes"},
         "canvas",
         "high",
         false,
         {"LAUNCHER_FLASH_RENDERER=opengl", "LAUNCHER_FLASH_QUALITY=ultra",
          "LAUNCHER_FLASH_COMPOSITING=yes"}},
        {"values are exact words",
         {true, "WebGL", "High", "On"},
         "webgl",
         "high",
         true,
         {"LAUNCHER_FLASH_RENDERER=WebGL", "LAUNCHER_FLASH_QUALITY=High", "LAUNCHER_FLASH_COMPOSITING=On"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RenderingChoice choice = ChooseRendering(c.facts);
        EXPECT_EQ(choice.renderer, c.renderer);
        EXPECT_EQ(choice.quality, c.quality);
        EXPECT_EQ(choice.acceleratedCompositing, c.compositing);
        // A rejected value falls back to the default and is reported as NAME=value. Comparing
        // vectors also fixes the order: renderer, quality, compositing.
        EXPECT_EQ(choice.ignored, c.ignored);
    }
}

TEST(RenderingChoice, DescribesItselfForTheLog) {
    EXPECT_EQ(ChooseRendering({false, "", "", ""}).Describe(),
              "renderer canvas, quality high, compositing off");
    EXPECT_EQ(ChooseRendering({true, "", "medium", ""}).Describe(),
              "renderer webgl, quality medium, compositing on");
}

}  // namespace
