#pragma once

#include <string>
#include <vector>

namespace platform::flash {

// What the machine offers the player's drawing, and what the user forced through the environment.
struct RenderingFacts {
    // A hardware GL driver can be used: the machine has a DRI render node and GL is not forced to
    // software. Without one, Mesa draws GL on the processor (llvmpipe).
    bool hardwareGl = false;
    // LAUNCHER_FLASH_RENDERER, LAUNCHER_FLASH_QUALITY, LAUNCHER_FLASH_COMPOSITING as set (empty: unset).
    std::string renderer;
    std::string quality;
    std::string compositing;
};

// How the Flash control draws its movie: Ruffle's renderer and quality, and whether the web view
// composites its page with GL.
struct RenderingChoice {
    std::string renderer;  // Ruffle's preferredRenderer: "webgl", "wgpu-webgl" or "canvas"
    std::string quality;   // Ruffle's quality: "low", "medium", "high" or "best"
    bool acceleratedCompositing = true;
    // The forced values that were not understood and so did not count, as "NAME=VALUE".
    std::vector<std::string> ignored;

    // "renderer canvas, quality high, compositing off", for the log.
    std::string Describe() const;
};

// The facts of this machine and process: a DRI render node, LIBGL_ALWAYS_SOFTWARE and the forced values.
RenderingFacts ReadRenderingFacts();

// Chooses the cheapest drawing that still shows the movie as it is. With a GPU, Ruffle's WebGL renderer
// and GL compositing cost little. Without one every GL pixel is drawn by the processor and then read back
// again to reach the window, so the page is better drawn by Ruffle's canvas renderer and shown without GL
// compositing. A valid forced value wins over the choice.
RenderingChoice ChooseRendering(const RenderingFacts& facts);

}  // namespace platform::flash
