#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "skin/SkinButtonLogic.h"

namespace skin {

// A push button drawn entirely from pictures, one per state, that can open a link address when pressed.
// It also works as a check box or radio button. It owns every picture it is given.
class CxSkinButton : public platform::ui::CPaintControl {
public:
    // Draw modes of the pictures.
    static constexpr int kDrawNatural = 0;  // copied at natural size from the top-left
    static constexpr int kDrawStretch = 1;
    static constexpr int kDrawTile = 2;

    CxSkinButton() = default;
    ~CxSkinButton() override = default;

    bool Create(platform::ui::CTopWindow* parent, const std::string& caption,
                const platform::ui::Rect& bounds, int id, bool visible, ButtonKind kind = ButtonKind::kPush);

    using ImagePtr = std::unique_ptr<platform::ui::CImage>;
    // Replaces all state pictures. A missing disabled picture draws the normal one. With a mask, the
    // button takes the mask's shape (magenta pixels are cut away) and, in draw mode 0, its size.
    void SetStateImages(ImagePtr normal, ImagePtr pressed = nullptr, ImagePtr hover = nullptr,
                        ImagePtr disabled = nullptr, ImagePtr focus = nullptr, ImagePtr mask = nullptr,
                        int drawMode = kDrawStretch, bool border = false, int focusMargin = 0);
    void SetLinkUrl(const std::string& url) { m_logic.SetLinkUrl(url); }
    const std::string& GetLinkUrl() const { return m_logic.Url(); }
    uint32_t SetCaptionColor(uint32_t colour);
    void SetCaption(const std::string& caption);
    void SetButtonType(int type) { m_type = static_cast<uint8_t>(type); }
    int GetButtonType() const { return m_type; }
    void SetRecordIndex(int index) { m_recordIndex = index; }
    int GetRecordIndex() const { return m_recordIndex; }
    void SetToolTipText(const std::string& text) { SetToolTip(text); }
    void SetCheck(bool checked);
    bool GetCheck() const { return m_logic.IsChecked(); }
    int GetDrawMode() const { return m_drawMode; }
    const CSkinButtonLogic& Logic() const { return m_logic; }

protected:
    void OnDraw(platform::ui::Canvas& canvas, int width, int height) override;
    void OnButtonDown(const platform::ui::MouseEvent& event) override;
    void OnButtonUp(const platform::ui::MouseEvent& event) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;
    void OnFocusLost() override;
    bool OnKey(const platform::ui::KeyEvent& key) override;

private:
    void Apply(const CSkinButtonLogic::Effects& effects);
    void DrawPicture(platform::ui::Canvas& canvas, const platform::ui::CImage& image, int width, int height);
    void ApplyMaskShape();

    CSkinButtonLogic m_logic;
    std::string m_caption;
    ImagePtr m_normal, m_pressed, m_hover, m_disabled, m_focus, m_mask;
    std::vector<platform::ui::Rect> m_maskRegion;
    bool m_maskShapeApplied = false;
    int m_focusMargin = 0;
    uint32_t m_captionColour = 0x000000;
    bool m_border = false;
    uint8_t m_type = 0;
    int m_drawMode = kDrawStretch;
    int m_recordIndex = 0;
};

}  // namespace skin
