#pragma once

#include <cstdint>
#include <vector>

#include "platform/uitypes/Geometry.h"

namespace platform::flash {

// The pixels a white-keyed picture shows: every pixel that is neither fully transparent nor opaque white.
// `pixels` holds `height` rows of `width` 32-bit words each, rows `stride` bytes apart, in the toolkit's
// premultiplied ARGB format (alpha in the top byte). Answers one rectangle of height 1 per maximal run of
// shown pixels in a row, rows from the top.
std::vector<platform::ui::Rect> ShownRuns(const uint8_t* pixels, int width, int height, int stride);

// Makes every opaque white pixel of such a picture fully transparent; the other pixels stay as they are.
void KeyOutWhite(uint8_t* pixels, int width, int height, int stride);

}  // namespace platform::flash
