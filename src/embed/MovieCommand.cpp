/*
 * Maps the values of one movie request to a single action with at most one text argument, and
 * leaves carrying it out to the caller. The command code picks the action; some commands also
 * depend on the window state, which is only read here. Unknown codes, missing arguments and
 * refused addresses all come out as kNothing, so the caller needs no separate error path. The only
 * side effect is the log line for a refused address.
 */
#include "embed/MovieCommand.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "base/Log.h"
#include "base/string/WebAddress.h"
#include "embed/MovieCallProtocol.h"

namespace embed {

namespace {

MovieCommandDecision Decide(MovieAction action, std::string argument = {}) {
    return MovieCommandDecision{action, std::move(argument)};
}

// Both button commands must pass through here, since this is where the movie's address is checked
// before it becomes an action's argument.
MovieCommandDecision ButtonUrl(MovieAction action, const std::string& url) {
    if (!kolib::string::IsWebAddress(url)) {
        kolib::Log(kolib::kLogWarning, "movie: refused a button address that is not http or https: %s",
                   url.c_str());
        return Decide(MovieAction::kNothing);
    }
    return Decide(action, url);
}

// The full-screen requests are checked against the current state, so repeating one gives kNothing
// rather than a second switch. Sub-code 4 leaves full screen when it is on and does nothing in a
// normal window.
MovieCommandDecision WindowCommand(int subCode, const MovieWindowState& window) {
    switch (subCode) {
        case kWindowRestart:
            return Decide(MovieAction::kRestartThenClose);
        case kWindowClose:
            return Decide(MovieAction::kClose);
        case kWindowLeaveFullScreen:
            return Decide(window.fullScreen ? MovieAction::kLeaveFullScreen : MovieAction::kNothing);
        case kWindowEnterFullScreen:
            return Decide(window.fullScreen ? MovieAction::kNothing : MovieAction::kEnterFullScreen);
        default:
            return Decide(MovieAction::kNothing);
    }
}

}  // namespace

MovieCommandDecision DispatchMovieCommand(const std::vector<std::string>& arguments,
                                          const MovieWindowState& window, const std::string& title) {
    if (arguments.empty()) {
        return Decide(MovieAction::kNothing);
    }
    // Text without digits reads as 0, which is no command code and ends in the default case.
    const int code = ReadCommandCode(arguments[0]);
    // Only the second value is ever used as an argument; later ones are ignored.
    const bool hasArgument = arguments.size() > 1;
    switch (code) {
        case kCommandClose:
            return Decide(MovieAction::kClose);
        case kCommandRestart:
            return Decide(MovieAction::kRestartThenClose);
        case kCommandFunctionKeys:
            return Decide(MovieAction::kEnableFunctionKeyReports);
        case kCommandButton12Url:
            return hasArgument ? ButtonUrl(MovieAction::kSetButton12Url, arguments[1])
                               : Decide(MovieAction::kNothing);
        case kCommandTitle:
            // Built from the title setting each time, so a later command replaces the earlier
            // suffix instead of adding to it: "Game" with "S1" gives "Game-S1", then with "S2"
            // gives "Game-S2".
            return hasArgument ? Decide(MovieAction::kSetTitle, title + "-" + arguments[1])
                               : Decide(MovieAction::kNothing);
        case kCommandMachineInfo:
            return Decide(MovieAction::kReportMachineInfo);
        case kCommandButton13Url:
            return hasArgument ? ButtonUrl(MovieAction::kShowButton13WithUrl, arguments[1])
                               : Decide(MovieAction::kNothing);
        case kCommandAttention:
            // A window minimised in some other way does not set this flag, and the command is then
            // ignored.
            return Decide(window.minimisedByButton ? MovieAction::kStartAttentionTimer
                                                   : MovieAction::kNothing);
        case kCommandWindow:
            // The sub-code is read like the command code, so text without digits gives 0 and does
            // nothing.
            return hasArgument ? WindowCommand(ReadCommandCode(arguments[1]), window)
                               : Decide(MovieAction::kNothing);
        case kCommandReserved:  // takes an argument and does nothing with it
        default:
            return Decide(MovieAction::kNothing);
    }
}

}  // namespace embed
