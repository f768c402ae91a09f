/*
 * Feeds mouse, keyboard and focus events to a button's state machine and checks both the effects
 * each call returns and the state it leaves behind. A press starts the sequence, moves while
 * pressed switch the pushed look, and a release clicks only if it ends over the button. Checked
 * state, link opening and picture choice build on that sequence. The style-bit and mask helpers
 * are plain functions and are tested on their own.
 */
#include <gtest/gtest.h>

#include "skin/SkinButtonLogic.h"

namespace {

using skin::ButtonKind;
using skin::ButtonLook;
using skin::ButtonPicture;
using skin::CSkinButtonLogic;

TEST(SkinButtonLogic, LinkUrlTurnsEverySemicolonIntoAmpersand) {
    CSkinButtonLogic logic;
    logic.SetLinkUrl("http://h/p?a=1;b=2;c=3");
    EXPECT_EQ(logic.Url(), "http://h/p?a=1&b=2&c=3");
    logic.SetLinkUrl("");
    EXPECT_EQ(logic.Url(), "");
}

TEST(SkinButtonLogic, PressOpensTheUrlAtOnceAndEachPressOfADoubleClickOpensItAgain) {
    CSkinButtonLogic logic;
    logic.SetLinkUrl("http://h/");
    EXPECT_TRUE(logic.Press().openUrl);  // before any release
    // Dragged off and released there: no click, the link was opened all the same.
    EXPECT_FALSE(logic.Move(false).openUrl);
    EXPECT_FALSE(logic.Release(false).click);
    // A double click is two presses.
    int opened = 0;
    // The flag adds 0 or 1, so the sum counts the presses that asked for the link; the releases
    // between them add nothing.
    opened += logic.Press().openUrl;
    logic.Release(true);
    opened += logic.Press().openUrl;
    logic.Release(true);
    EXPECT_EQ(opened, 2);

    CSkinButtonLogic noLink;
    EXPECT_FALSE(noLink.Press().openUrl);
}

TEST(SkinButtonLogic, DraggingOffAndOnTogglesThePushedPictureAndClicksOnlyOnReleaseOver) {
    CSkinButtonLogic logic;
    logic.Move(true);
    EXPECT_TRUE(logic.IsHovering());
    // Pressing ends the hover state, so hovering and pushed are not reported together here.
    logic.Press();
    EXPECT_FALSE(logic.IsHovering());
    EXPECT_TRUE(logic.IsPushed());

    struct Step {
        bool over;
        bool pushed;
        bool redraw;
    };
    // The press left the button pushed. A redraw is expected only where the pushed state differs
    // from the step before: the first move off changes it, the second does not. The last step ends
    // over the button, which the release below relies on.
    const Step steps[] = {{false, false, true}, {false, false, false}, {true, true, true},
                          {true, true, false},  {false, false, true},  {true, true, true}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const auto effects = logic.Move(steps[i].over);
        EXPECT_EQ(logic.IsPushed(), steps[i].pushed);
        EXPECT_EQ(effects.redraw, steps[i].redraw);
        EXPECT_FALSE(effects.click);
    }
    const auto released = logic.Release(true);
    EXPECT_TRUE(released.click);
    EXPECT_FALSE(logic.IsPressed());
    EXPECT_FALSE(logic.IsPushed());
    // A release without a press on the button reports nothing.
    EXPECT_FALSE(logic.Release(true).click);
}

TEST(SkinButtonLogic, LosingTheFocusWhilePressedEndsThePress) {
    CSkinButtonLogic logic;
    logic.Press();
    // Losing the focus clears the press itself and not just its look, so the release that follows
    // finds nothing to click.
    EXPECT_TRUE(logic.FocusLost().redraw);
    EXPECT_FALSE(logic.IsPressed());
    EXPECT_FALSE(logic.Release(true).click);
}

TEST(SkinButtonLogic, CheckBoxTogglesRadioChecksAndPushButtonsNeverStayChecked) {
    CSkinButtonLogic box;
    box.SetKind(ButtonKind::kCheckBox);
    box.Press();
    box.Release(true);
    EXPECT_TRUE(box.IsChecked());
    box.Press();
    box.Release(false);  // released off the button: no change
    EXPECT_TRUE(box.IsChecked());
    // One call stands for a whole click: the box was still checked after the release outside, so
    // this toggles it off.
    box.SpaceKey();
    EXPECT_FALSE(box.IsChecked());

    CSkinButtonLogic radio;
    radio.SetKind(ButtonKind::kRadio);
    radio.Press();
    // Besides checking itself, the radio button reports that the others have to be unchecked. A
    // second click leaves it checked; Uncheck is what clears it.
    EXPECT_TRUE(radio.Release(true).uncheckOthers);
    EXPECT_TRUE(radio.IsChecked());
    radio.Press();
    radio.Release(true);
    EXPECT_TRUE(radio.IsChecked());
    EXPECT_TRUE(radio.Uncheck().redraw);
    EXPECT_FALSE(radio.IsChecked());

    CSkinButtonLogic push;
    push.SetCheck(true);
    EXPECT_FALSE(push.IsChecked());
}

TEST(SkinButtonLogic, KindComesFromTheStyleBits) {
    EXPECT_EQ(skin::ButtonKindFromStyle(0x3), ButtonKind::kCheckBox);
    EXPECT_EQ(skin::ButtonKindFromStyle(0x9), ButtonKind::kRadio);
    // 0xB is binary 1011 and holds all the bits of both 0x3 (0011) and 0x9 (1001), so this fixes
    // the precedence: the check box wins. Bit 0x1 alone, which both share, is not enough for
    // either.
    EXPECT_EQ(skin::ButtonKindFromStyle(0xB), ButtonKind::kCheckBox);
    EXPECT_EQ(skin::ButtonKindFromStyle(0x1), ButtonKind::kPush);
    EXPECT_EQ(skin::ButtonKindFromStyle(0x50010000), ButtonKind::kPush);
}

TEST(SkinButtonLogic, PictureFollowsTheStateAndFallsBackToTheFace) {
    ButtonLook all{true, false, true, true, true, true, true};
    CSkinButtonLogic logic;
    EXPECT_EQ(logic.Picture(all), ButtonPicture::kNormal);
    ButtonLook focused = all;
    focused.focused = true;
    EXPECT_EQ(logic.Picture(focused), ButtonPicture::kFocus);
    // The look still says focused, so this shows that hovering outranks the focus.
    logic.Move(true);
    EXPECT_EQ(logic.Picture(focused), ButtonPicture::kHover);
    logic.Press();
    EXPECT_EQ(logic.Picture(all), ButtonPicture::kPressed);
    // A missing pressed picture falls back to the face, whereas a missing disabled picture,
    // further down, falls back to the normal one.
    ButtonLook noPressed = all;
    noPressed.havePressed = false;
    EXPECT_EQ(logic.Picture(noPressed), ButtonPicture::kFace);
    // The button is still pressed here, so the disabled picture is shown to outrank the pressed
    // one.
    ButtonLook disabled = all;
    disabled.enabled = false;
    EXPECT_EQ(logic.Picture(disabled), ButtonPicture::kDisabled);
    disabled.haveDisabled = false;
    EXPECT_EQ(logic.Picture(disabled), ButtonPicture::kNormal);
    logic.Release(true);
    ButtonLook none;
    EXPECT_EQ(logic.Picture(none), ButtonPicture::kFace);
}

TEST(SkinButtonLogic, MaskRegionIsTheRunsThatAreNotTheTransparentColour) {
    const uint32_t M = 0xFF00FF;
    const uint32_t K = 0x000000;
    // 4 x 3, bottom row first in the scan.
    const uint32_t pixels[] = {M, K, K, M,  //
                               K, K, K, K,  //
                               M, M, M, K};
    // The rows of the array are y 0 to 2 in order, but the rectangles come out from the last row
    // up: y 2, then 1, then 0. Each is one run, one pixel high; the middle row has no transparent
    // pixel and gives a single run of width 4.
    const auto rects = skin::RegionFromMask(pixels, 4, 3, M);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0],
              (platform::ui::Rect{3, 2, 1, 1}));  // a run reaching the right edge keeps its last pixel
    EXPECT_EQ(rects[1], (platform::ui::Rect{0, 1, 4, 1}));
    EXPECT_EQ(rects[2], (platform::ui::Rect{1, 0, 2, 1}));
}

}  // namespace

TEST(SkinButtonLogic, SpaceClicksOnReleaseOnceHowEverLongItIsHeld) {
    // Going down only arms the button and coming up clicks, so the repeats of a held key cannot
    // add clicks.
    CSkinButtonLogic button;
    EXPECT_FALSE(button.SpaceDown().click);
    EXPECT_TRUE(button.IsPressed());
    EXPECT_FALSE(button.SpaceDown().click);  // the key's repeats
    EXPECT_FALSE(button.SpaceDown().click);
    EXPECT_TRUE(button.SpaceUp().click);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_FALSE(button.SpaceUp().click);  // a second release without a press

    // The focus moved away while Space was held: its release clicks nothing here.
    button.SpaceDown();
    button.FocusLost();
    EXPECT_FALSE(button.SpaceUp().click);
    EXPECT_FALSE(button.IsPressed());
}
