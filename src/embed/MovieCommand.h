#pragma once

#include <string>
#include <vector>

namespace embed {

// What the game window carries out for one "JsCallClient" command of the movie.
enum class MovieAction {
    kNothing,
    kClose,                     // close at once with the OK result, no question
    kRestartThenClose,          // start a new instance, then close as kClose
    kEnableFunctionKeyReports,  // stays on for the life of the window
    kSetButton12Url,            // argument: the address for the title-bar button of type 12
    kShowButton13WithUrl,       // argument: the address for the button of type 13, which is then shown
    kSetTitle,                  // argument: the whole new title text; lay out and repaint
    kReportMachineInfo,         // gather adapter, public address and source tag; answer with report 5
    kStartAttentionTimer,       // flash the taskbar entry every second until the window is restored
    kLeaveFullScreen,
    kEnterFullScreen,
};

struct MovieCommandDecision {
    MovieAction action = MovieAction::kNothing;
    std::string argument;
};

// The window's state as far as the commands depend on it.
struct MovieWindowState {
    bool fullScreen = false;
    // Minimised with the title bar's minimise button and not restored since.
    bool minimisedByButton = false;
};

// Command codes of the movie.
inline constexpr int kCommandClose = 1;
inline constexpr int kCommandRestart = 2;
inline constexpr int kCommandFunctionKeys = 3;
inline constexpr int kCommandButton12Url = 4;
inline constexpr int kCommandReserved = 5;
inline constexpr int kCommandTitle = 6;
inline constexpr int kCommandMachineInfo = 7;
inline constexpr int kCommandButton13Url = 8;
inline constexpr int kCommandAttention = 9;
inline constexpr int kCommandWindow = 10;

// Sub-codes of kCommandWindow.
inline constexpr int kWindowRestart = 1;
inline constexpr int kWindowClose = 3;
inline constexpr int kWindowLeaveFullScreen = 4;
inline constexpr int kWindowEnterFullScreen = 5;

// Decides one command: `arguments` are the request's values (the first the command code), `title`
// the title setting. A command that needs an argument does nothing without one; an empty vector does
// nothing. Addresses for the buttons are taken only when they are web addresses: a click opens them
// with the desktop's default handler, which must not be handed a local file or another program's
// scheme by a movie.
MovieCommandDecision DispatchMovieCommand(const std::vector<std::string>& arguments,
                                          const MovieWindowState& window, const std::string& title);

}  // namespace embed
