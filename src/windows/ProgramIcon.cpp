/*
 * Draws the 32 by 32 program icon with cairo, an orange disc with a white rim and a white
 * right-pointing triangle, and returns null when the image cannot be created.
 */
#include "windows/ProgramIcon.h"

namespace windows {

std::unique_ptr<platform::ui::CImage> MakeProgramIcon() {
    std::unique_ptr<platform::ui::CImage> icon = platform::ui::CImage::Create(32, 32);
    if (!icon) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(icon->Surface());
    cairo_arc(cr, 16, 16, 15, 0, 6.2832);
    cairo_set_source_rgb(cr, 0.85, 0.45, 0.1);
    // Keeps the circle as the current path, which the stroke below needs for the rim.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_move_to(cr, 12, 9);
    cairo_line_to(cr, 23, 16);
    cairo_line_to(cr, 12, 23);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Completes pending drawing so that the pixels can be read directly from the surface.
    cairo_surface_flush(icon->Surface());
    return icon;
}

}  // namespace windows
