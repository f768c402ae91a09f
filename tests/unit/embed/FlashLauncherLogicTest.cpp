/*
 * Checks the rules that turn what a Flash movie sends into launcher actions, and the filter that
 * decides which mouse events the movie gets to see. In a call request the first quoted text is the
 * name; it is cut to 128 characters and then either matches a fixed word or starts with ! and a
 * link number. Commands come in by another function, which knows quit alone. The decisions depend
 * only on their arguments, while the mouse filter keeps state from one event to the next.
 */
#include "embed/FlashLauncherLogic.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "embed/FlashLauncherInput.h"

namespace {

using embed::CFlashLauncherInput;
using embed::DecideLauncherCall;
using embed::DecideLauncherCommand;
using embed::LauncherCommand;
using embed::LauncherDecision;

// A call request as the Flash control writes it.
std::string Invoke(const std::string& name) {
    return "<invoke name=\"" + name +
           "\" returntype=\"xml\"><arguments><string>x</string></arguments></invoke>";
}

TEST(FlashLauncherLogic, CallsByNameWithTwoLinks) {
    struct Case {
        std::string request;
        LauncherDecision expected;
    };
    // A decision made without arguments means no action; unknown names and link numbers out of
    // range both give it.
    const LauncherDecision nothing;
    // Links count from 1, so with two of them !2 opens one and !0, !3 and !-1 do nothing. The
    // number ends at the first character that is not a digit, which lets !2abc through, whereas
    // the fixed words must match exactly, letter case and trailing blanks included. Huge numbers
    // do not wrap round into a valid link.
    const Case cases[] = {
        {Invoke("!2"), {LauncherCommand::kOpenLink, 2}},
        {Invoke("!1"), {LauncherCommand::kOpenLink, 1}},
        {Invoke("! 2"), {LauncherCommand::kOpenLink, 2}},
        {Invoke("!+2"), {LauncherCommand::kOpenLink, 2}},
        {Invoke("!02"), {LauncherCommand::kOpenLink, 2}},
        {Invoke("!2abc"), {LauncherCommand::kOpenLink, 2}},
        {Invoke("!0"), nothing},
        {Invoke("!3"), nothing},
        {Invoke("!-1"), nothing},
        {Invoke("!x"), nothing},
        {Invoke("!"), nothing},
        {Invoke("!99999999999999999999"), nothing},
        {Invoke("!-99999999999999999999"), nothing},
        {Invoke("quit"), {LauncherCommand::kClose, 0}},
        {Invoke("minimal"), {LauncherCommand::kMinimise, 0}},
        {Invoke("end"), {LauncherCommand::kEnd, 0}},
        {Invoke("Quit"), nothing},
        {Invoke("quit "), nothing},
        {Invoke("end2"), nothing},
        {Invoke("JsCallClient"), nothing},
        {Invoke(""), nothing},
        // Only the first quoted text counts, wherever it stands.
        {"x \"end\" name=\"quit\"", {LauncherCommand::kEnd, 0}},
        {"\"!1", nothing},
        {"<invoke name=end>", nothing},
        {"", nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(DecideLauncherCall(c.request, 2), c.expected);
    }
}

TEST(FlashLauncherLogic, LinkCallsFollowTheNumberOfLinks) {
    EXPECT_EQ(DecideLauncherCall(Invoke("!1"), 0), LauncherDecision{});
    EXPECT_EQ(DecideLauncherCall(Invoke("!3"), 3), (LauncherDecision{LauncherCommand::kOpenLink, 3}));
    EXPECT_EQ(DecideLauncherCall(Invoke("!12"), 12), (LauncherDecision{LauncherCommand::kOpenLink, 12}));
}

TEST(FlashLauncherLogic, NamesAreComparedByTheirFirst128Characters) {
    // 127 blanks after "!" keep the digit inside the limit; one more pushes it out.
    EXPECT_EQ(DecideLauncherCall(Invoke("!" + std::string(126, ' ') + "2"), 2),
              (LauncherDecision{LauncherCommand::kOpenLink, 2}));
    // After 126 blanks the digit is character 128 and still counts. After 127 it is character 129
    // and is cut off, leaving no number to read, so no link opens.
    EXPECT_EQ(DecideLauncherCall(Invoke("!" + std::string(127, ' ') + "2"), 2), LauncherDecision{});
    EXPECT_EQ(embed::LauncherCallName(Invoke(std::string(200, 'a'))), std::string(128, 'a'));
    // Counted in UTF-16 units, not bytes: 128 two-byte letters stay whole.
    std::string wide;
    for (int i = 0; i < 130; ++i) {
        wide += "\xC3\xA9";  // é
    }
    // Of the 130 letters 128 are kept, at two UTF-8 bytes each.
    EXPECT_EQ(embed::LauncherCallName(Invoke(wide))->size(), 256u);
    EXPECT_EQ(embed::LauncherCallName("no quotes at all"), std::nullopt);
}

TEST(FlashLauncherLogic, ReadLinkNumberReadsLikeTheCLibrary) {
    struct Case {
        std::string text;
        int value;
    };
    // The digits must follow the sign at once, so "- 1" gives 0. Values outside the int range are
    // pinned to its nearer end: 2147483648 becomes INT_MAX.
    const Case cases[] = {
        {"7", 7},
        {"  \t12x", 12},
        {"-3", -3},
        {"+4", 4},
        {"x1", 0},
        {"", 0},
        {"- 1", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(embed::ReadLinkNumber(c.text), c.value);
    }
}

TEST(FlashLauncherLogic, OnlyTheQuitCommandActs) {
    EXPECT_EQ(DecideLauncherCommand("quit"), (LauncherDecision{LauncherCommand::kQuit, 0}));
    // Words that act as calls, such as end and !1, do nothing as commands. Even quit differs: the
    // command gives kQuit, the call gives kClose.
    for (const std::string command : {"start", "end", "minimal", "!1", "Quit", "quit ", ""}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(DecideLauncherCommand(command), LauncherDecision{});
    }
}

TEST(FlashLauncherInput, RightPressesAndMovesWhileTheLeftButtonIsHeldAreKeptFromTheMovie) {
    using Pointer = CFlashLauncherInput::Pointer;
    // One filter serves the whole table, so each answer depends on the steps before it and their
    // order matters.
    CFlashLauncherInput input;
    struct Step {
        Pointer event;
        int button;
        bool swallowed;
    };
    // A press of button 3 is swallowed whether or not button 1 is down, but its release goes
    // through. Between the press and release of button 1 moves are swallowed; button 2 has no such
    // effect.
    const Step steps[] = {
        {Pointer::kMove, 0, false},    {Pointer::kPress, 3, true},    {Pointer::kRelease, 3, false},
        {Pointer::kPress, 1, false},   {Pointer::kMove, 0, true},     {Pointer::kMove, 0, true},
        {Pointer::kPress, 3, true},    {Pointer::kRelease, 3, false}, {Pointer::kMove, 0, true},
        {Pointer::kRelease, 1, false}, {Pointer::kMove, 0, false},    {Pointer::kPress, 2, false},
        {Pointer::kMove, 0, false},    {Pointer::kRelease, 2, false},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(input.Swallow(step.event, step.button), step.swallowed);
    }
    EXPECT_FALSE(input.IsLeftHeld());
}

}  // namespace
