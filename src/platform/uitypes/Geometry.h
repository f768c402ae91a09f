#pragma once

#include <vector>

namespace platform::ui {

// A pixel rectangle: top-left corner and size. Window and control positions are given this way.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// The top-left corner that centres an outer size in an area. The halves are integer divisions that keep
// their sign, so a window larger than the area starts above and left of it.
Point CentreInArea(const Rect& area, int outerWidth, int outerHeight);
// The same centring, but a window larger than the area starts at the area's top-left corner: the
// offsets within the area are never negative. The area's own origin counts (a monitor need not start at
// 0,0).
Point CentreInAreaFromCorner(const Rect& area, int outerWidth, int outerHeight);

// The runs of a picture's rows whose alpha is above `threshold`, one rectangle of height 1 per maximal
// run, from the top row down. `alpha` holds width * height values, row after row.
std::vector<Rect> OpaqueRuns(const unsigned char* alpha, int width, int height, int threshold);

}  // namespace platform::ui
