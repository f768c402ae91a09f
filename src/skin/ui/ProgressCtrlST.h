#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "skin/ProgressModel.h"

namespace skin {

// A progress bar whose done part is tiled with a picture and that can print the percentage over it.
// Without a picture it draws as a plain bar. It owns its picture.
struct ProgressStyle {
    bool vertical = false;
    bool border = false;
};

class CProgressCtrlST : public platform::ui::CPaintControl {
public:
    using Style = ProgressStyle;

    bool Create(platform::ui::CTopWindow* parent, const platform::ui::Rect& bounds, int id, bool visible,
                Style style = Style());

    // Answers 0, or 1 when the picture has no size (then no picture is kept). Null removes the picture.
    int SetPatternBitmap(std::unique_ptr<platform::ui::CImage> pattern, bool repaint);
    void SetRange(int lower, int upper);
    void SetStep(int step);
    void SetPos(int position);
    void StepIt();
    void SetPercentColor(uint32_t colour) { m_percentColour = colour; }
    void ShowPercent(bool show) { m_showPercent = show; }
    // The colour of the part not yet done (0xRRGGBB); without one that part shows what lies below.
    void SetBackgroundColour(uint32_t colour) { m_background = colour; }

    const CProgressModel& Model() const { return m_model; }

protected:
    void OnDraw(platform::ui::Canvas& canvas, int width, int height) override;

private:
    CProgressModel m_model;
    std::unique_ptr<platform::ui::CImage> m_pattern;
    uint32_t m_percentColour = 0xFFFFFF;
    bool m_showPercent = false;
    std::optional<uint32_t> m_background;
    Style m_style;
};

}  // namespace skin
