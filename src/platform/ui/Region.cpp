/*
 * Turns a list of rectangles into one cairo region, dropping the empty ones first; a list with
 * nothing left gives an empty region.
 */
#include "platform/ui/Region.h"

namespace platform::ui {

cairo_region_t* RegionFromRects(const std::vector<Rect>& rects) {
    std::vector<cairo_rectangle_int_t> boxes;
    boxes.reserve(rects.size());
    for (const Rect& r : rects) {
        if (!r.Empty()) {
            boxes.push_back(cairo_rectangle_int_t{r.x, r.y, r.width, r.height});
        }
    }
    return cairo_region_create_rectangles(boxes.data(), static_cast<int>(boxes.size()));
}

}  // namespace platform::ui
