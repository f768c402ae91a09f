/*
 * Paints shapes, pictures and text through cairo on one context, borrowed from the toolkit or made
 * for a picture. The constructor saves the graphics state and the destructor unwinds to it, so a
 * borrowed context goes back as it came. In between, PushClip and PushOffset each leave one more
 * saved state, counted in m_pushed, that later drawing is subject to. Calls that change line
 * width, dash, operator, clip or scale wrap the change in their own save and restore.
 */
#include "platform/ui/Canvas.h"

#include <cairo.h>

#include <memory>

namespace platform::ui {

namespace {

// A source pattern for a picture that is released with the scope.
struct PatternOf {
    explicit PatternOf(const CImage& picture)
        : pattern(cairo_pattern_create_for_surface(picture.Surface())) {}
    ~PatternOf() { cairo_pattern_destroy(pattern); }
    PatternOf(const PatternOf&) = delete;
    PatternOf& operator=(const PatternOf&) = delete;
    cairo_pattern_t* pattern;
};

cairo_operator_t OperatorOf(Canvas::Blend blend) {
    return blend == Canvas::Blend::kCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER;
}

}  // namespace

Canvas::Canvas(cairo_t* context) : m_context(context), m_owned(false) {
    cairo_save(m_context);
}

Canvas::Canvas(CImage& picture, Edges edges)
    : m_context(cairo_create(picture.Surface())), m_owned(true), m_picture(&picture) {
    if (edges == Edges::kPixelExact) {
        cairo_set_antialias(m_context, CAIRO_ANTIALIAS_NONE);
    }
    cairo_save(m_context);
}

// Leftover pushes go first, since cairo_restore undoes the newest save and the constructor's lies
// at the bottom. The flush comes after the last drawing, so that code reading the picture's pixels
// directly sees them.
Canvas::~Canvas() {
    while (m_pushed > 0) {
        Pop();
    }
    cairo_restore(m_context);
    if (m_owned) {
        cairo_destroy(m_context);
        cairo_surface_flush(m_picture->Surface());
    }
}

void Canvas::Fill(const Rect& area, uint32_t rgb) {
    SetSourceColour(m_context, rgb);
    cairo_rectangle(m_context, area.x, area.y, area.width, area.height);
    cairo_fill(m_context);
}

void Canvas::Frame(const Rect& area, uint32_t rgb, bool dotted) {
    cairo_save(m_context);
    if (dotted) {
        const double dash = 1.0;
        cairo_set_dash(m_context, &dash, 1, 0);
    }
    cairo_set_line_width(m_context, 1);
    SetSourceColour(m_context, rgb);
    // A stroke lies half on each side of its path, so the path runs through pixel centres: for x
    // 10 and width 5 it goes from 10.5 to 14.5, and the line covers columns 10 and 14, the
    // outermost ones inside the area.
    cairo_rectangle(m_context, area.x + 0.5, area.y + 0.5, area.width - 1, area.height - 1);
    cairo_stroke(m_context);
    cairo_restore(m_context);
}

void Canvas::Line(std::initializer_list<Point> points, uint32_t rgb) {
    if (points.size() < 2) {
        return;
    }
    cairo_save(m_context);
    cairo_new_path(m_context);
    cairo_set_line_width(m_context, 1);
    SetSourceColour(m_context, rgb);
    bool first = true;
    for (const Point& p : points) {
        if (first) {
            cairo_move_to(m_context, p.x + 0.5, p.y + 0.5);
            first = false;
        } else {
            cairo_line_to(m_context, p.x + 0.5, p.y + 0.5);
        }
    }
    cairo_stroke(m_context);
    cairo_restore(m_context);
}

void Canvas::Disc(double centreX, double centreY, double radius, uint32_t fill, double ringWidth,
                  uint32_t ring) {
    // A current point left in the path would be joined to the arc by a straight line.
    cairo_new_path(m_context);
    cairo_arc(m_context, centreX, centreY, radius, 0, 6.283185307179586);
    SetSourceColour(m_context, fill);
    if (ringWidth <= 0) {
        cairo_fill(m_context);
        return;
    }
    // Keeps the circle for the stroke. The ring straddles it: radius 10 with ringWidth 2 paints
    // from 9 to 11.
    cairo_fill_preserve(m_context);
    cairo_save(m_context);
    SetSourceColour(m_context, ring);
    cairo_set_line_width(m_context, ringWidth);
    cairo_stroke(m_context);
    cairo_restore(m_context);
}

void Canvas::Polygon(std::initializer_list<Point> corners, uint32_t rgb) {
    cairo_new_path(m_context);
    for (const Point& p : corners) {
        cairo_line_to(m_context, p.x, p.y);
    }
    cairo_close_path(m_context);
    SetSourceColour(m_context, rgb);
    cairo_fill(m_context);
}

void Canvas::Picture(const CImage& picture, int x, int y, Blend blend) {
    cairo_save(m_context);
    cairo_set_operator(m_context, OperatorOf(blend));
    cairo_rectangle(m_context, x, y, picture.Width(), picture.Height());
    // The clip confines kCopy to the picture: cairo_paint with the source operator would otherwise
    // clear everything around it too.
    cairo_clip(m_context);
    cairo_set_source_surface(m_context, picture.Surface(), x, y);
    cairo_paint(m_context);
    cairo_restore(m_context);
}

void Canvas::StretchedPicture(const CImage& picture, const Rect& area, Blend blend, const CImage* mask) {
    // A zero scale or a division by zero would put the context into an error state, after which
    // cairo ignores further drawing.
    if (area.Empty() || picture.Width() <= 0 || picture.Height() <= 0) {
        return;
    }
    cairo_save(m_context);
    // The clip is set in unscaled pixels, before the translate and scale. From there on one unit
    // is one picture pixel: a picture 20 wide over an area 50 wide gets a factor of 2.5.
    cairo_rectangle(m_context, area.x, area.y, area.width, area.height);
    cairo_clip(m_context);
    cairo_translate(m_context, area.x, area.y);
    cairo_scale(m_context, static_cast<double>(area.width) / picture.Width(),
                static_cast<double>(area.height) / picture.Height());
    cairo_set_source_surface(m_context, picture.Surface(), 0, 0);
    cairo_set_operator(m_context, OperatorOf(blend));
    if (mask != nullptr) {
        cairo_mask_surface(m_context, mask->Surface(), 0, 0);
    } else {
        cairo_paint(m_context);
    }
    cairo_restore(m_context);
}

void Canvas::TiledPicture(const CImage& picture, const Rect& area, Point origin) {
    if (area.Empty()) {
        return;
    }
    cairo_save(m_context);
    cairo_rectangle(m_context, area.x, area.y, area.width, area.height);
    cairo_clip(m_context);
    PatternOf tile(picture);
    cairo_pattern_set_extend(tile.pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t matrix;
    // A pattern matrix maps canvas to picture coordinates, hence the minus: with origin.x 5,
    // canvas x 5 reads picture column 0.
    cairo_matrix_init_translate(&matrix, -origin.x, -origin.y);
    cairo_pattern_set_matrix(tile.pattern, &matrix);
    cairo_set_source(m_context, tile.pattern);
    cairo_paint(m_context);
    cairo_restore(m_context);
}

Rect Canvas::Text(const std::string& text, const FontSpec& font, int x, int y, uint32_t colour,
                  const uint32_t* background) {
    return DrawTextAt(m_context, text, font, x, y, colour, background);
}

void Canvas::CentredText(const std::string& text, const FontSpec& font, const Rect& box, uint32_t colour) {
    DrawTextCentred(m_context, text, font, box, colour);
}

void Canvas::PushClip(const Rect& area) {
    cairo_save(m_context);
    cairo_rectangle(m_context, area.x, area.y, area.width, area.height);
    cairo_clip(m_context);
    ++m_pushed;
}

void Canvas::PushOffset(int dx, int dy) {
    cairo_save(m_context);
    cairo_translate(m_context, dx, dy);
    ++m_pushed;
}

void Canvas::Pop() {
    // A Pop too many is ignored, so it can't undo the constructor's own save, which the destructor
    // still needs.
    if (m_pushed > 0) {
        cairo_restore(m_context);
        --m_pushed;
    }
}

}  // namespace platform::ui
