/*
 * Draws a progress bar with cairo while CProgressModel does the arithmetic. SetRange, SetPos and
 * StepIt change the model and ask for a repaint; OnDraw then reads the filled part and the
 * percentage back from it. With a pattern picture the done part is tiled, without one a plain bar
 * is drawn.
 */
#include "skin/ProgressCtrlST.h"

#include <string>

#include "platform/ui/Text.h"

namespace skin {

using platform::ui::Rect;

bool CProgressCtrlST::Create(platform::ui::CTopWindow* parent, const Rect& bounds, int id, bool visible,
                             Style style) {
    m_style = style;
    return CPaintControl::Create(parent, bounds, id, visible);
}

int CProgressCtrlST::SetPatternBitmap(std::unique_ptr<platform::ui::CImage> pattern, bool repaint) {
    // The old picture goes before the new one is checked, so a refused picture leaves the plain
    // bar and not the former pattern.
    m_pattern.reset();
    if (pattern && (pattern->Width() <= 0 || pattern->Height() <= 0)) {
        return 1;
    }
    m_pattern = std::move(pattern);
    if (repaint) {
        Invalidate();
    }
    return 0;
}

void CProgressCtrlST::SetRange(int lower, int upper) {
    m_model.SetRange(lower, upper);
    Invalidate();
}

void CProgressCtrlST::SetStep(int step) {
    m_model.SetStep(step);
}

void CProgressCtrlST::SetPos(int position) {
    m_model.SetPos(position);
    Invalidate();
}

void CProgressCtrlST::StepIt() {
    m_model.StepIt();
    Invalidate();
}

void CProgressCtrlST::OnDraw(cairo_t* cr, int width, int height) {
    const Rect client{0, 0, width, height};
    if (!m_pattern) {
        // The plain bar: a sunken trough and a solid done part.
        platform::ui::SetSourceColour(cr, 0xE6E6E6);
        cairo_paint(cr);
        platform::ui::SetSourceColour(cr, 0xBCBCBC);
        cairo_set_line_width(cr, 1);
        // The half-pixel offset centres the line on whole pixels and keeps it sharp: at width 100
        // the right edge runs at x 99.5, the middle of the last column.
        cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
        cairo_stroke(cr);
        const Rect done = m_model.FilledPart(client, m_style.vertical, false);
        platform::ui::SetSourceColour(cr, 0x06B025);
        cairo_rectangle(cr, done.x, done.y, done.width, done.height);
        cairo_fill(cr);
        return;
    }
    if (m_background) {
        platform::ui::SetSourceColour(cr, *m_background);
        cairo_paint(cr);
    }
    if (m_style.border) {
        platform::ui::SetSourceColour(cr, 0x000000);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
        cairo_stroke(cr);
    }
    const Rect done = m_model.FilledPart(client, m_style.vertical, m_style.border);
    if (!done.Empty()) {
        // Save and restore confine the clip to the tiles; without them the percentage would be cut
        // to the done part.
        cairo_save(cr);
        cairo_rectangle(cr, done.x, done.y, done.width, done.height);
        cairo_clip(cr);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(m_pattern->Surface());
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t matrix;
        // The matrix maps drawing positions to picture positions, hence the minus signs: in a
        // horizontal bar with a border, (2, 2) reads picture pixel (0, 0).
        cairo_matrix_init_translate(&matrix, -done.x, -done.y);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
        // The context holds its own reference to the pattern, so the one from creation is released
        // here.
        cairo_pattern_destroy(pattern);
        cairo_restore(cr);
    }
    if (m_showPercent) {
        platform::ui::DrawTextCentred(cr, std::to_string(m_model.Percent()) + "%",
                                      platform::ui::FontSpec{14, false}, client, m_percentColour);
    }
}

}  // namespace skin
