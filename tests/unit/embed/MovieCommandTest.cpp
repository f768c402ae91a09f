/*
 * Checks the decision taken for a command from the movie. The first value is read as a number, a
 * second value may give a sub-command, address or title, and the window state can turn a command
 * into nothing. The dispatcher only returns an action with its argument, so these tests need no
 * window and compare plain values.
 */
#include "embed/MovieCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using embed::DispatchMovieCommand;
using embed::MovieAction;
using embed::MovieWindowState;

TEST(MovieCommand, DecisionsFollowTheCodeAndTheWindowState) {
    const MovieWindowState plain;
    // The first flag means full screen, the second minimised.
    const MovieWindowState fullScreen{true, false};
    const MovieWindowState minimised{false, true};
    struct Case {
        std::vector<std::string> arguments;
        MovieWindowState window;
        MovieAction action;
        std::string argument;
    };
    // Commands 4, 6 and 8 need a second value and do nothing without it. Command 9 acts only while
    // minimised, and 10 with 4 or 5 only when it would change the full-screen state. Sub-commands
    // are read as leniently as commands, so " 05" counts as 5; "x7" reads as 0, which is no
    // command.
    const Case cases[] = {
        {{}, plain, MovieAction::kNothing, ""},
        {{"1"}, plain, MovieAction::kClose, ""},
        {{"2"}, plain, MovieAction::kRestartThenClose, ""},
        {{"3"}, plain, MovieAction::kEnableFunctionKeyReports, ""},
        {{"4", "http://pay.example/?a=1;b=2"},
         plain,
         MovieAction::kSetButton12Url,
         "http://pay.example/?a=1;b=2"},
        {{"4"}, plain, MovieAction::kNothing, ""},
        {{"5", "anything"}, plain, MovieAction::kNothing, ""},
        {{"6", "Server 3"}, plain, MovieAction::kSetTitle, "My Game-Server 3"},
        {{"6"}, plain, MovieAction::kNothing, ""},
        {{"7"}, plain, MovieAction::kReportMachineInfo, ""},
        {{"07"}, plain, MovieAction::kReportMachineInfo, ""},
        {{" 7"}, plain, MovieAction::kReportMachineInfo, ""},
        {{"7x"}, plain, MovieAction::kReportMachineInfo, ""},
        {{"x7"}, plain, MovieAction::kNothing, ""},
        {{"8", "HTTPS://shop.example/"}, plain, MovieAction::kShowButton13WithUrl, "HTTPS://shop.example/"},
        {{"8"}, plain, MovieAction::kNothing, ""},
        {{"9"}, plain, MovieAction::kNothing, ""},
        {{"9"}, minimised, MovieAction::kStartAttentionTimer, ""},
        {{"10"}, plain, MovieAction::kNothing, ""},
        {{"10", "1"}, plain, MovieAction::kRestartThenClose, ""},
        {{"10", "2"}, plain, MovieAction::kNothing, ""},
        {{"10", "3"}, plain, MovieAction::kClose, ""},
        {{"10", "4"}, plain, MovieAction::kNothing, ""},
        {{"10", "4"}, fullScreen, MovieAction::kLeaveFullScreen, ""},
        {{"10", "5"}, plain, MovieAction::kEnterFullScreen, ""},
        {{"10", "5"}, fullScreen, MovieAction::kNothing, ""},
        {{"10", " 05"}, plain, MovieAction::kEnterFullScreen, ""},
        {{"10", "6"}, plain, MovieAction::kNothing, ""},
        {{"11"}, plain, MovieAction::kNothing, ""},
        {{"0"}, plain, MovieAction::kNothing, ""},
        {{"-1"}, plain, MovieAction::kNothing, ""},
        // Extra values after a command that takes none change nothing.
        {{"1", "x", "y"}, plain, MovieAction::kClose, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // The last argument is the configured title; command 6 puts it before the movie's text
        // with a dash between them.
        const auto decision = DispatchMovieCommand(c.arguments, c.window, "My Game");
        EXPECT_EQ(decision.action, c.action);
        EXPECT_EQ(decision.argument, c.argument);
    }
}

TEST(MovieCommand, ButtonsAreGivenWebAddressesOnly) {
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://h/", "http://", "/tmp/x", "",
                             "steam://run/1",      " http://h/"};
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        EXPECT_EQ(DispatchMovieCommand({"4", url}, {}, "").action, MovieAction::kNothing);
        EXPECT_EQ(DispatchMovieCommand({"8", url}, {}, "").action, MovieAction::kNothing);
    }
    EXPECT_EQ(DispatchMovieCommand({"4", "Http://h"}, {}, "").action, MovieAction::kSetButton12Url);
}

TEST(MovieCommand, TitleWithAnEmptySettingStillHasTheDash) {
    EXPECT_EQ(DispatchMovieCommand({"6", "x"}, {}, "").argument, "-x");
    // Multi-byte UTF-8 text passes into the title byte for byte.
    EXPECT_EQ(DispatchMovieCommand({"6", "\xe5\x8c\xba"}, {}, "T").argument, "T-\xe5\x8c\xba");
}

}  // namespace
