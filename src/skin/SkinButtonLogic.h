#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/uitypes/Geometry.h"

namespace skin {

enum class ButtonKind { kPush = 0, kCheckBox = 2, kRadio = 4 };

// Which picture a skinned button shows.
enum class ButtonPicture { kFace, kNormal, kPressed, kHover, kFocus, kDisabled };

struct ButtonLook {
    bool enabled = true;
    bool focused = false;
    bool haveNormal = false;
    bool havePressed = false;
    bool haveHover = false;
    bool haveFocus = false;
    bool haveDisabled = false;
};

// The state of a skinned button as the mouse and keys drive it, without any window: hovering, pressed
// (the left button went down on it), pushed (the picture shows it held down: while pressed, exactly when
// the pointer is over it), checked.
class CSkinButtonLogic {
public:
    // What an input asks the control to do.
    struct Effects {
        bool openUrl = false;  // open the link address now
        bool redraw = false;
        bool click = false;          // report the command to the parent
        bool uncheckOthers = false;  // a radio button became checked
    };

    void SetKind(ButtonKind kind) { m_kind = kind; }
    ButtonKind Kind() const { return m_kind; }
    // Stores the link address with every ";" turned into "&" (operators write query separators as ";"
    // because the settings file reads "&" poorly).
    void SetLinkUrl(const std::string& url);
    const std::string& Url() const { return m_url; }

    Effects Press();
    Effects Move(bool overButton);
    Effects Release(bool overButton);
    Effects Leave();
    Effects FocusLost();
    // Space goes down: the button looks pressed; it clicks when Space goes up again (a held key's
    // repeats do nothing), as a button clicks on release.
    Effects SpaceDown();
    Effects SpaceUp();
    Effects SpaceKey();
    Effects SetCheck(bool checked);
    Effects Uncheck();

    bool IsHovering() const { return m_hovering; }
    bool IsPressed() const { return m_pressed; }
    bool IsPushed() const { return m_pushed; }
    bool IsChecked() const { return m_checked; }

    // The picture to draw now.
    ButtonPicture Picture(const ButtonLook& look) const;

private:
    ButtonKind m_kind = ButtonKind::kPush;
    std::string m_url;
    bool m_hovering = false;
    bool m_pressed = false;
    bool m_pushed = false;
    bool m_checked = false;
    bool m_spaceHeld = false;
};

// The kind of a button from the low bits of its style: auto check box (3), auto radio button (9),
// otherwise a push button.
ButtonKind ButtonKindFromStyle(unsigned style);

// The region of a mask picture: every maximal run of a row whose colour (0xRRGGBB) differs from
// `transparent`, as a one-pixel-high rectangle. `pixels` holds width * height colours, row after row.
std::vector<platform::ui::Rect> RegionFromMask(const uint32_t* pixels, int width, int height,
                                               uint32_t transparent);

}  // namespace skin
