/*
 * Lays out single lines of text with Pango and measures or draws them on a cairo context.
 * Measuring and drawing share one layout builder, so a measured size matches what is drawn with
 * the same font on a comparable context.
 */
#include "platform/ui/Text.h"

#include <pango/pangocairo.h>

namespace platform::ui {

namespace {

// The caller owns the layout and releases it with g_object_unref. The size is computed in Pango
// units, multiplying before dividing: a line height of 12 gives 12 * 1024 * 5 / 6 = 10240 units,
// or 10 pixels.
PangoLayout* NewLayout(cairo_t* cr, const std::string& text, const FontSpec& font) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_from_string("Sans");
    // A line is about 1.2 em high in the usual sans faces.
    pango_font_description_set_absolute_size(description, font.lineHeight * PANGO_SCALE * 5 / 6);
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, description);
    // The layout keeps its own copy of the description.
    pango_font_description_free(description);
    // Line breaks in the text do not start a new line.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
}

}  // namespace

void SetSourceColour(cairo_t* cr, uint32_t rgb) {
    // For example, 0xFF8000 becomes red 1.0, green 128 / 255 (about 0.5) and blue 0.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

Rect MeasureText(const std::string& text, const FontSpec& font) {
    // Pango needs a cairo context for the layout; nothing is drawn on this one-pixel surface.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = NewLayout(cr, text, font);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return Rect{0, 0, width, height};
}

Rect DrawTextAt(cairo_t* cr, const std::string& text, const FontSpec& font, int x, int y, uint32_t colour,
                const uint32_t* background) {
    PangoLayout* layout = NewLayout(cr, text, font);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    if (background != nullptr) {
        SetSourceColour(cr, *background);
        cairo_rectangle(cr, x, y, width, height);
        cairo_fill(cr);
    }
    // Set after the fill, which leaves the background colour as the source.
    SetSourceColour(cr, colour);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return Rect{x, y, width, height};
}

void DrawTextCentred(cairo_t* cr, const std::string& text, const FontSpec& font, const Rect& box,
                     uint32_t colour) {
    if (text.empty()) {
        return;
    }
    PangoLayout* layout = NewLayout(cr, text, font);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    SetSourceColour(cr, colour);
    // Text larger than the box is not clipped: a 60-pixel text in a 40-pixel box starts at (40 -
    // 60) / 2 = -10 and spills over both sides.
    cairo_move_to(cr, box.x + (box.width - width) / 2, box.y + (box.height - height) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

}  // namespace platform::ui
