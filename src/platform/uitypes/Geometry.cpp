/*
 * Integer placement arithmetic and the scan of an alpha mask for opaque runs, all computed from
 * the arguments alone.
 */
#include "platform/uitypes/Geometry.h"

namespace platform::ui {

Point CentreInArea(const Rect& area, int outerWidth, int outerHeight) {
    // C++ integer division truncates toward zero, which is the rounding the placement has always used.
    return Point{area.x + (area.width - outerWidth) / 2, area.y + (area.height - outerHeight) / 2};
}

Point CentreInAreaFromCorner(const Rect& area, int outerWidth, int outerHeight) {
    // For a width of 800 and an outer width of 1000, `left` is -100 and is raised to 0 below.
    const int left = (area.width - outerWidth) / 2;
    const int top = (area.height - outerHeight) / 2;
    return Point{area.x + (left < 0 ? 0 : left), area.y + (top < 0 ? 0 : top)};
}

std::vector<Rect> OpaqueRuns(const unsigned char* alpha, int width, int height, int threshold) {
    std::vector<Rect> runs;
    for (int row = 0; row < height; ++row) {
        const unsigned char* line = alpha + static_cast<long>(row) * width;
        int start = -1;
        // Goes one column past the end to close a run that touches the right edge: with width 3
        // and columns 1 and 2 opaque, column 3 pushes {1, row, 2, 1}.
        for (int column = 0; column <= width; ++column) {
            const bool opaque = column < width && line[column] > threshold;
            if (opaque && start < 0) {
                start = column;
            } else if (!opaque && start >= 0) {
                runs.push_back(Rect{start, row, column - start, 1});
                start = -1;
            }
        }
    }
    return runs;
}

}  // namespace platform::ui
