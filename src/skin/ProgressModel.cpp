/*
 * Turns range, step and position into a percentage and into the rectangle a bar fills. FilledPart
 * works from Percent, so a bar grows in whole-percent steps, and Percent relies on the span that
 * SetRange stores.
 */
#include "skin/ProgressModel.h"

#include <cstdlib>

namespace skin {

void CProgressModel::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    m_span = std::abs(upper - lower);
    // Percent divides by the span, so an empty range counts as 1.
    if (m_span == 0) {
        m_span = 1;
    }
}

void CProgressModel::SetPos(int position) {
    if (position < m_lower) {
        position = m_lower;
    }
    if (position > m_upper) {
        position = m_upper;
    }
    m_position = position;
}

void CProgressModel::StepIt() {
    m_position += m_step;
    if (m_position > m_upper) {
        // The overshoot carries over: in 0 to 100, 95 plus a step of 10 gives 105 and wraps to 5.
        // Landing exactly on the upper end stays there.
        m_position = m_position - m_upper + m_lower;
    }
}

int CProgressModel::Percent() const {
    // Measured from the lower end: a range that starts above zero still runs from 0 to 100 percent.
    return static_cast<int>(100.0 / m_span * (m_position - m_lower));
}

platform::ui::Rect CProgressModel::FilledPart(const platform::ui::Rect& client, bool vertical,
                                              bool border) const {
    int left = client.x;
    int top = client.y;
    int right = client.Right();
    int bottom = client.Bottom();
    const int inset = border ? 2 : 1;
    left += inset;
    top += inset;
    right -= inset;
    bottom -= inset;
    const int percent = Percent();
    if (!vertical) {
        // A bar 102 wide without a border has 100 pixels inside its inset, so 40 percent fills 40
        // of them.
        const int fill = static_cast<int>((right - left) / 100.0 * percent);
        int end = left + fill;
        if (end > right) {
            end = right - 1;
        }
        return platform::ui::Rect{left, top, end - left > 0 ? end - left : 0, bottom - top};
    }
    const int fill = static_cast<int>((bottom - top) / 100.0 * percent);
    // Here the bottom is fixed and the top edge moves: 102 high at 40 percent starts at y 61.
    int start = bottom - fill;
    if (start < top) {
        start = top + 1;
    }
    return platform::ui::Rect{left, start, right - left, bottom - start > 0 ? bottom - start : 0};
}

}  // namespace skin
