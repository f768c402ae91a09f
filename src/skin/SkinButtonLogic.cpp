/*
 * Decides how a skinned button reacts to input, without touching a window. The input methods
 * change the state flags and answer an Effects for the control to carry out; Picture turns the
 * flags and the available pictures into the one to show. A mouse click is Press, then Release,
 * with Move in between following the pointer; a keyboard click is SpaceDown, then SpaceUp. Two
 * free functions read a button kind from style bits and a region from a mask picture.
 */
#include "skin/SkinButtonLogic.h"

#include <algorithm>

namespace skin {

void CSkinButtonLogic::SetLinkUrl(const std::string& url) {
    m_url = url;
    std::replace(m_url.begin(), m_url.end(), ';', '&');
}

CSkinButtonLogic::Effects CSkinButtonLogic::Press() {
    Effects effects;
    // A press ends hovering: the pressed picture takes over.
    m_hovering = false;
    m_pressed = true;
    m_pushed = true;
    effects.redraw = true;
    // The link opens on the press already; the command waits for Release.
    effects.openUrl = !m_url.empty();
    return effects;
}

CSkinButtonLogic::Effects CSkinButtonLogic::Move(bool overButton) {
    Effects effects;
    if (m_pressed) {
        // While pressed, only crossing the button's edge changes the look, so other moves ask for
        // no redraw.
        if (m_pushed != overButton) {
            m_pushed = overButton;
            effects.redraw = true;
        }
    } else if (!m_hovering && overButton) {
        m_hovering = true;
        effects.redraw = true;
    }
    return effects;
}

CSkinButtonLogic::Effects CSkinButtonLogic::Release(bool overButton) {
    Effects effects;
    if (!m_pressed) {
        return effects;
    }
    // SetCheck answers fresh effects, so click and redraw must be set after it. Released off the
    // button, the press is dropped: no check change and no click, only the redraw.
    if (overButton && m_kind == ButtonKind::kCheckBox) {
        effects = SetCheck(!m_checked);
    } else if (overButton && m_kind == ButtonKind::kRadio) {
        effects = SetCheck(true);
    }
    m_pressed = false;
    m_pushed = false;
    effects.click = overButton;
    effects.redraw = true;
    return effects;
}

CSkinButtonLogic::Effects CSkinButtonLogic::Leave() {
    Effects effects;
    effects.redraw = m_hovering;
    m_hovering = false;
    return effects;
}

CSkinButtonLogic::Effects CSkinButtonLogic::FocusLost() {
    Effects effects;
    m_spaceHeld = false;  // a Space released elsewhere clicks nothing here
    // With the press gone, a Release that follows finds nothing to do.
    if (m_pressed) {
        m_pressed = false;
        m_pushed = false;
        effects.redraw = true;
    }
    return effects;
}

CSkinButtonLogic::Effects CSkinButtonLogic::SpaceDown() {
    Effects effects;
    if (!m_spaceHeld) {
        m_spaceHeld = true;
        m_pressed = true;
        effects.redraw = true;
    }
    return effects;
}

CSkinButtonLogic::Effects CSkinButtonLogic::SpaceUp() {
    // Space may go up here without having gone down here, or after FocusLost dropped it; neither
    // clicks.
    if (!m_spaceHeld) {
        return {};
    }
    m_spaceHeld = false;
    m_pressed = false;
    Effects effects = SpaceKey();
    effects.redraw = true;
    return effects;
}

CSkinButtonLogic::Effects CSkinButtonLogic::SpaceKey() {
    Effects effects;
    if (m_kind == ButtonKind::kCheckBox) {
        effects = SetCheck(!m_checked);
    } else if (m_kind == ButtonKind::kRadio) {
        effects = SetCheck(true);
    }
    effects.click = true;
    return effects;
}

CSkinButtonLogic::Effects CSkinButtonLogic::SetCheck(bool checked) {
    Effects effects;
    // A push button cannot become checked, whatever the caller asks.
    m_checked = checked && m_kind != ButtonKind::kPush;
    effects.uncheckOthers = m_checked && m_kind == ButtonKind::kRadio;
    effects.redraw = true;
    return effects;
}

CSkinButtonLogic::Effects CSkinButtonLogic::Uncheck() {
    Effects effects;
    // Leaves uncheckOthers unset, so clearing one radio button does not set off another round
    // through the group.
    if (m_checked) {
        m_checked = false;
        effects.redraw = true;
    }
    return effects;
}

ButtonPicture CSkinButtonLogic::Picture(const ButtonLook& look) const {
    if (!look.enabled) {
        if (look.haveDisabled) {
            return ButtonPicture::kDisabled;
        }
        // Without its own picture the disabled state shows the normal one.
        return look.haveNormal ? ButtonPicture::kNormal : ButtonPicture::kFace;
    }
    // A checked button keeps the pressed look after release. Without a pressed picture it falls
    // back to the plain face, even if a normal picture exists.
    if (m_pushed || m_checked) {
        return look.havePressed ? ButtonPicture::kPressed : ButtonPicture::kFace;
    }
    // Hover and focus pictures count only beside a normal one, and hover wins over focus.
    if (!look.haveNormal) {
        return ButtonPicture::kFace;
    }
    if (m_hovering && look.haveHover) {
        return ButtonPicture::kHover;
    }
    if (look.focused && look.haveFocus) {
        return ButtonPicture::kFocus;
    }
    return ButtonPicture::kNormal;
}

ButtonKind ButtonKindFromStyle(unsigned style) {
    style &= 0xFFFF;
    // Both bits of a pattern must be set. Low bits of 0xB match both patterns and give a check
    // box, because this test comes first.
    if ((style & 3) == 3) {
        return ButtonKind::kCheckBox;
    }
    if ((style & 9) == 9) {
        return ButtonKind::kRadio;
    }
    return ButtonKind::kPush;
}

std::vector<platform::ui::Rect> RegionFromMask(const uint32_t* pixels, int width, int height,
                                               uint32_t transparent) {
    std::vector<platform::ui::Rect> rects;
    rects.reserve(40);
    transparent &= 0xFFFFFF;
    for (int row = height - 1; row >= 0; --row) {
        const uint32_t* line = pixels + static_cast<long>(row) * width;
        int start = -1;
        // The loop runs one column past the row to close a run that touches the right edge. With
        // width 5 and columns 1, 2 and 4 solid, the row gives x 1 with width 2 and x 4 with width
        // 1.
        for (int column = 0; column <= width; ++column) {
            const bool solid = column < width && (line[column] & 0xFFFFFF) != transparent;
            if (solid && start < 0) {
                start = column;
            } else if (!solid && start >= 0) {
                rects.push_back(platform::ui::Rect{start, row, column - start, 1});
                start = -1;
            }
        }
    }
    return rects;
}

}  // namespace skin
