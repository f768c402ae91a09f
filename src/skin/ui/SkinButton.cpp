/*
 * Puts a window control around CSkinButtonLogic. Mouse, focus and key handlers pass their input to
 * the logic and hand the answered effects to Apply, which updates the radio group, repaints, opens
 * the link and reports the command. OnDraw asks the logic which picture fits the current state and
 * lays the edge, focus frame and caption over it. The optional mask picture shapes both the area
 * that takes input and the visible part of the picture.
 */
#include "skin/ui/SkinButton.h"

#include <algorithm>

#include "base/Log.h"
#include "platform/ui/DefaultHandler.h"
#include "platform/ui/Text.h"

namespace skin {

using platform::ui::CImage;
using platform::ui::Rect;

namespace {

constexpr uint32_t kButtonFace = 0xF0F0F0;
constexpr uint32_t kHighlight = 0xFFFFFF;
constexpr uint32_t kGreyText = 0x6D6D6D;
constexpr uint32_t kShadow = 0xA0A0A0;
// Mask pixels of this colour are left out of the input shape. DrawPicture uses a different colour,
// white, for what is see-through.
constexpr uint32_t kMaskTransparent = 0xFF00FF;
const platform::ui::FontSpec kCaptionFont{15, false};

// The 3-D edge: light top and left, dark right and bottom (the other way round when sunken).
void DrawEdge(platform::ui::Canvas& canvas, int width, int height, bool sunken) {
    canvas.Line({{0, height - 1}, {0, 0}, {width - 1, 0}}, sunken ? kShadow : kHighlight);
    canvas.Line({{width - 1, 0}, {width - 1, height - 1}, {0, height - 1}}, sunken ? kHighlight : kShadow);
}

}  // namespace

bool CxSkinButton::Create(platform::ui::CTopWindow* parent, const std::string& caption, const Rect& bounds,
                          int id, bool visible, ButtonKind kind) {
    m_caption = caption;
    // Caption and kind are in place before the control is created, so its first draw can use them.
    m_logic.SetKind(kind);
    return CPaintControl::Create(parent, bounds, id, visible);
}

void CxSkinButton::SetStateImages(ImagePtr normal, ImagePtr pressed, ImagePtr hover, ImagePtr disabled,
                                  ImagePtr focus, ImagePtr mask, int drawMode, bool border, int focusMargin) {
    m_normal = std::move(normal);
    m_pressed = std::move(pressed);
    m_hover = std::move(hover);
    m_disabled = std::move(disabled);
    m_focus = std::move(focus);
    m_mask = std::move(mask);
    // A draw mode outside the known range becomes the nearest known one.
    m_drawMode = std::clamp(drawMode, kDrawNatural, kDrawTile);
    m_border = border;
    m_focusMargin = std::max(0, focusMargin);
    // Region and flag are reset together, so that a new mask gets its shape applied even if an
    // earlier one already had.
    m_maskRegion.clear();
    m_maskShapeApplied = false;
    if (m_mask) {
        std::vector<uint32_t> pixels(static_cast<size_t>(m_mask->Width()) * m_mask->Height());
        for (int y = 0; y < m_mask->Height(); ++y) {
            for (int x = 0; x < m_mask->Width(); ++x) {
                // Row after row, as RegionFromMask expects: in a mask 4 wide, the pixel at x 2, y
                // 1 goes to index 6.
                pixels[static_cast<size_t>(y) * m_mask->Width() + x] = m_mask->PixelAt(x, y);
            }
        }
        m_maskRegion = RegionFromMask(pixels.data(), m_mask->Width(), m_mask->Height(), kMaskTransparent);
        // Only at natural size does the mask set the button's preferred size; stretched and tiled
        // pictures follow the size the button has.
        if (m_drawMode == kDrawNatural) {
            SetPreferredSize(m_mask->Width(), m_mask->Height());
        }
        ApplyMaskShape();
    }
    Invalidate();
}

void CxSkinButton::ApplyMaskShape() {
    // A mask wholly in the transparent colour gives no rectangles, and then no shape is set.
    if (m_maskRegion.empty()) {
        return;
    }
    // Not yet realized: OnDraw tries again.
    m_maskShapeApplied = SetInputShape(m_maskRegion);
}

uint32_t CxSkinButton::SetCaptionColor(uint32_t colour) {
    // Answering the former colour lets a caller put it back later.
    const uint32_t previous = m_captionColour;
    m_captionColour = colour;
    Invalidate();
    return previous;
}

void CxSkinButton::SetCaption(const std::string& caption) {
    m_caption = caption;
    Invalidate();
}

void CxSkinButton::SetCheck(bool checked) {
    // Going through Apply clears the rest of a radio group just as a click does, but reports no
    // command to the parent.
    Apply(m_logic.SetCheck(checked));
}

void CxSkinButton::DrawPicture(platform::ui::Canvas& canvas, const CImage& image, int width, int height) {
    const Rect client{0, 0, width, height};
    // Tiling fills the whole button and leaves before the mask is looked at.
    if (m_drawMode == kDrawTile) {
        canvas.TiledPicture(image, client, {0, 0});
        return;
    }
    // Natural size: drawn 1:1 from the top-left corner, cut at the button's edges.
    const Rect area = m_drawMode == kDrawStretch ? client : Rect{0, 0, image.Width(), image.Height()};
    canvas.PushClip(client);
    if (m_mask) {
        // The mask's white pixels let the background through; the others show the picture.
        // The mask is laid over the picture pixel for pixel and stretched with it.
        if (std::unique_ptr<CImage> alpha = m_mask->OpaqueWhereNot(0xFFFFFF)) {
            canvas.StretchedPicture(image, area, platform::ui::Canvas::Blend::kOver, alpha.get());
        }
    } else {
        canvas.StretchedPicture(image, area);
    }
    // Pairs with PushClip above and must be reached on both paths, even when no alpha picture
    // could be made and nothing was drawn.
    canvas.Pop();
}

void CxSkinButton::OnDraw(platform::ui::Canvas& canvas, int width, int height) {
    if (m_mask && !m_maskShapeApplied) {
        ApplyMaskShape();
    }
    ButtonLook look;
    look.enabled = IsEnabled();
    look.focused = HasFocus();
    look.haveNormal = m_normal != nullptr;
    look.havePressed = m_pressed != nullptr;
    look.haveHover = m_hover != nullptr;
    look.haveFocus = m_focus != nullptr;
    look.haveDisabled = m_disabled != nullptr;
    const ButtonPicture picture = m_logic.Picture(look);
    // The caption keeps two pixels more than the focus margin free on each side: with a margin of
    // 3 and a width of 100 it starts at x 5 and is 90 wide.
    Rect caption{m_focusMargin + 2, 0, width - 2 * (m_focusMargin + 2), height};

    const CImage* image = nullptr;
    switch (picture) {
        case ButtonPicture::kNormal:
            image = m_normal.get();
            break;
        case ButtonPicture::kPressed:
            image = m_pressed.get();
            break;
        case ButtonPicture::kHover:
            image = m_hover.get();
            break;
        case ButtonPicture::kFocus:
            image = m_focus.get();
            break;
        case ButtonPicture::kDisabled:
            image = m_disabled.get();
            break;
        // The only case that leaves the image null. Picture names another state only if the look
        // says its picture is there, so the pointers above are set.
        case ButtonPicture::kFace:
            break;
    }
    if (image != nullptr) {
        DrawPicture(canvas, *image, width, height);
    } else {
        canvas.Fill({0, 0, width, height}, kButtonFace);
    }

    if (!look.enabled) {
        if (m_border) {
            DrawEdge(canvas, width, height, false);
        }
        // The light text goes first and the grey one over it, one pixel up and to the left, which
        // makes the caption look engraved. A disabled button returns here without a focus frame.
        canvas.CentredText(m_caption, kCaptionFont, caption, kHighlight);
        caption.x -= 1;
        caption.y -= 1;
        canvas.CentredText(m_caption, kCaptionFont, caption, kGreyText);
        return;
    }
    // A checked button is drawn like one held down: the caption moves one pixel right and down and
    // the edge is sunken.
    const bool down = m_logic.IsPushed() || m_logic.IsChecked();
    if (down) {
        caption.x += 1;
        caption.y += 1;
    }
    if (m_border) {
        DrawEdge(canvas, width, height, down);
    }
    // A margin of 0 turns the focus frame off. With a margin of 3, a button of 100 by 30 gets a
    // frame of 94 by 24 at (3, 3).
    if (look.focused && m_focusMargin > 0) {
        canvas.Frame({m_focusMargin, m_focusMargin, width - 2 * m_focusMargin, height - 2 * m_focusMargin},
                     0x000000, true);
    }
    canvas.CentredText(m_caption, kCaptionFont, caption, m_captionColour);
}

void CxSkinButton::Apply(const CSkinButtonLogic::Effects& effects) {
    // The nested Apply ends after one level, because Uncheck asks for a redraw at most. Controls
    // of other types fail the cast and are passed over.
    if (effects.uncheckOthers && GetParent() != nullptr) {
        // Radio buttons of one window form one group.
        for (platform::ui::CControl* control : GetParent()->Controls()) {
            auto* other = dynamic_cast<CxSkinButton*>(control);
            if (other != nullptr && other != this && other->m_logic.Kind() == ButtonKind::kRadio) {
                other->Apply(other->m_logic.Uncheck());
            }
        }
    }
    if (effects.redraw) {
        Invalidate();
    }
    if (effects.openUrl) {
        // A link that cannot be opened is ignored: the button still behaves as pressed.
        platform::ui::OpenWithDefaultHandler(m_logic.Url());
    }
    // The command goes out last, when the check mark and the radio group already have their new
    // state.
    if (effects.click) {
        ReportCommand();
    }
}

void CxSkinButton::OnButtonDown(const platform::ui::MouseEvent& event) {
    if (event.button == 1) {
        Apply(m_logic.Press());
    }
}

void CxSkinButton::OnButtonUp(const platform::ui::MouseEvent& event) {
    if (event.button == 1) {
        // The place of the release decides: let go off the button, the press ends without a
        // command.
        Apply(m_logic.Release(IsOver(event.x, event.y)));
    }
}

void CxSkinButton::OnMouseMove(int x, int y) {
    Apply(m_logic.Move(IsOver(x, y)));
}

void CxSkinButton::OnMouseLeave() {
    Apply(m_logic.Leave());
}

void CxSkinButton::OnFocusLost() {
    Apply(m_logic.FocusLost());
}

bool CxSkinButton::OnKey(const platform::ui::KeyEvent& key) {
    // Keys other than Space are answered with false. Space is answered with true both going down
    // and coming up, even when a repeat changes nothing.
    if (key.code != platform::ui::KeyCode::kSpace) {
        return false;
    }
    Apply(key.release ? m_logic.SpaceUp() : m_logic.SpaceDown());
    return true;
}

}  // namespace skin
