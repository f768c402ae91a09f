/*
 * Finds or clears pixels by one rule: opaque white counts as background. ShownRuns scans each row
 * and gathers neighbouring shown pixels into rectangles, while KeyOutWhite rewrites the background
 * in place. The pixels it clears are ones ShownRuns skips anyway, so the runs are the same before
 * and after.
 */
#include "platform/flash/ShownPixels.h"

#include <cstring>

namespace platform::flash {

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

bool Shown(uint32_t pixel) {
    // White that is partly transparent, such as 0x80808080 premultiplied, is still shown.
    return (pixel >> 24) != 0 && pixel != kOpaqueWhite;
}

}  // namespace

std::vector<platform::ui::Rect> ShownRuns(const uint8_t* pixels, int width, int height, int stride) {
    std::vector<platform::ui::Rect> runs;
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return runs;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        int start = -1;
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            // Copying the word out works whatever the row's alignment.
            std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, sizeof pixel);
            if (Shown(pixel)) {
                if (start < 0) {
                    start = x;
                }
            } else if (start >= 0) {
                runs.push_back({start, y, x - start, 1});
                start = -1;
            }
        }
        // Closes a run that reaches the right edge. With width 5 and pixels 1, 2 and 4 shown, the
        // loop adds the run at 1 of width 2, and this adds the one at 4 of width 1.
        if (start >= 0) {
            runs.push_back({start, y, width - start, 1});
        }
    }
    return runs;
}

void KeyOutWhite(uint8_t* pixels, int width, int height, int stride) {
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    constexpr uint32_t kTransparent = 0;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x) {
            uint8_t* at = row + static_cast<size_t>(x) * 4;
            uint32_t pixel;
            std::memcpy(&pixel, at, sizeof pixel);
            if (pixel == kOpaqueWhite) {
                std::memcpy(at, &kTransparent, sizeof kTransparent);
            }
        }
    }
}

}  // namespace platform::flash
