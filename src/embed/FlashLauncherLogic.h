#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace embed {

// What the launcher movie asks of the Flash launcher dialog.
enum class LauncherCommand {
    kNothing,
    kOpenLink,  // open link `link` (1-based) of the settings with the default handler
    kClose,     // close the dialog with the OK result
    kQuit,      // end the dialog with the cancel result
    kMinimise,
    kEnd,  // stop the movie, close the dialog, then run the launcher window
};

struct LauncherDecision {
    LauncherCommand command = LauncherCommand::kNothing;
    int link = 0;
    bool operator==(const LauncherDecision&) const = default;
};

// Longest function name of a call that is looked at, in UTF-16 units; the rest of a name is ignored.
inline constexpr size_t kLauncherCallNameLimit = 128;

// The function name of the control's call request: the text between its first double quote and the next
// one, cut to kLauncherCallNameLimit UTF-16 units. None when the request holds fewer than two quotes.
std::optional<std::string> LauncherCallName(const std::string& request);

// The number after a link call's "!": blanks, then an optional sign, then decimal digits up to the first
// other character. No digits read as 0; numbers beyond the int range stay at its ends.
int ReadLinkNumber(const std::string& text);

// The dialog's answer to the movie's external call `request` with `linkCount` links configured: "!n"
// opens link n when 1 <= n <= linkCount; "quit", "minimal" and "end" are matched exactly; anything else
// does nothing.
LauncherDecision DecideLauncherCall(const std::string& request, size_t linkCount);

// The dialog's answer to the movie's fscommand: only "quit" acts ("start" is known and does nothing).
LauncherDecision DecideLauncherCommand(const std::string& command);

}  // namespace embed
