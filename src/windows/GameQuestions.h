#pragma once

#include <string>

#include "config/Settings.h"

namespace windows {

// The game window's questions to the user. Each is asked with OK and Cancel, Cancel the default.
// kRestartAfterCrash: the game stopped again soon after it was started again (see CCrashPolicy).
enum class GameQuestion { kClose, kRestart, kCacheCleaning, kRestartAfterCrash };

struct QuestionText {
    std::string text;
    std::string caption;
};

// Close and restart ask `closeMsg` under the confirmation caption (`initname`, or the executable's file
// name without its directory and last extension); cache cleaning asks `clearFlashMsg` under
// `clearFlashTitle`. The question after a crash is the client's own (the package has no text for it),
// under the confirmation caption.
QuestionText GameQuestionText(GameQuestion question, const config::Settings& settings,
                              const std::string& executablePath);

// What a window shows where its movie was when the movie's player stopped: `restarting` when it is
// being started again at once, otherwise after the player was asked.
std::string MovieStoppedNotice(bool restarting);

}  // namespace windows
