#pragma once

#include "platform/uitypes/Geometry.h"

namespace skin {

// The arithmetic of a progress bar: range, step, position and the part of the bar that is done.
class CProgressModel {
public:
    void SetRange(int lower, int upper);
    void SetStep(int step) { m_step = step; }
    // Keeps the position inside the range.
    void SetPos(int position);
    // Advances by one step; past the upper end it wraps round to the lower end.
    void StepIt();

    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int Span() const { return m_span; }
    int Step() const { return m_step; }
    int Pos() const { return m_position; }

    // How much of the range is done, in whole percent.
    int Percent() const;
    // The done part of a bar whose client area is `client`: one pixel inset on every side (two with a
    // border), filled from the left (from the bottom when vertical).
    platform::ui::Rect FilledPart(const platform::ui::Rect& client, bool vertical, bool border) const;

private:
    int m_lower = 0;
    int m_upper = 100;
    int m_span = 100;
    int m_step = 10;
    int m_position = 0;
};

}  // namespace skin
