/*
 * Draws a progress bar on the platform canvas from what CProgressModel works out. Changes of range
 * or position go to the model and request a repaint, and OnDraw asks the model for the done part
 * each time, so no rectangle is stored between draws.
 */
#include "skin/ui/ProgressCtrlST.h"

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
    // No repaint: the step shows nothing until StepIt uses it.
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

void CProgressCtrlST::OnDraw(platform::ui::Canvas& canvas, int width, int height) {
    const Rect client{0, 0, width, height};
    // The background colour, the border style and the percentage apply only with a pattern; the
    // plain bar returns before them.
    if (!m_pattern) {
        // The plain bar: a sunken trough and a solid done part.
        canvas.Fill(client, 0xE6E6E6);
        canvas.Frame(client, 0xBCBCBC);
        // Without a border the model insets the done part by one pixel, which keeps it off the
        // bar's outer edge.
        canvas.Fill(m_model.FilledPart(client, m_style.vertical, false), 0x06B025);
        return;
    }
    if (m_background) {
        canvas.Fill(client, *m_background);
    }
    if (m_style.border) {
        canvas.Frame(client, 0x000000);
    }
    // With a border the done part of a horizontal bar starts at x 2 instead of x 1.
    const Rect done = m_model.FilledPart(client, m_style.vertical, m_style.border);
    if (!done.Empty()) {
        // The pattern starts at the done part's corner, so it stays put as the part grows.
        canvas.TiledPicture(*m_pattern, done, {done.x, done.y});
    }
    // Comes last so that the number lies over the tiles.
    if (m_showPercent) {
        canvas.CentredText(std::to_string(m_model.Percent()) + "%", platform::ui::FontSpec{14, false}, client,
                           m_percentColour);
    }
}

}  // namespace skin
