#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "platform/uitypes/Geometry.h"

namespace platform::ui {

// A font by what the windows ask of it: the height of a line in pixels and the weight.
struct FontSpec {
    int lineHeight = 12;
    bool bold = false;
};

// Colours are 0xRRGGBB.
void SetSourceColour(cairo_t* cr, uint32_t rgb);

// The size of one line of UTF-8 text in the font.
Rect MeasureText(const std::string& text, const FontSpec& font);

// Draws one line with its top-left at (x, y); with `background` set, the text's box is filled first.
// Answers the box the text took.
Rect DrawTextAt(cairo_t* cr, const std::string& text, const FontSpec& font, int x, int y, uint32_t colour,
                const uint32_t* background);

// Draws one line centred horizontally and vertically in `box`.
void DrawTextCentred(cairo_t* cr, const std::string& text, const FontSpec& font, const Rect& box,
                     uint32_t colour);

}  // namespace platform::ui
