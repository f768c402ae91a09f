#pragma once

#include <cairo.h>

#include <vector>

#include "platform/uitypes/Geometry.h"

namespace platform::ui {

// The region covered by `rects` (empty rectangles are left out), for the toolkit's shape calls. The
// caller owns the answer and frees it with cairo_region_destroy. Used inside the platform layer only.
cairo_region_t* RegionFromRects(const std::vector<Rect>& rects);

}  // namespace platform::ui
