#pragma once

#include <string>

#include "config/Settings.h"

namespace windows {

// The game window's questions to the user. Each is asked with OK and Cancel, Cancel the default.
enum class GameQuestion { kClose, kRestart, kCacheCleaning };

struct QuestionText {
    std::string text;
    std::string caption;
};

// Close and restart ask `closeMsg` under the confirmation caption (`initname`, or the executable's file
// name without its directory and last extension); cache cleaning asks `clearFlashMsg` under
// `clearFlashTitle`.
QuestionText GameQuestionText(GameQuestion question, const config::Settings& settings,
                              const std::string& executablePath);

}  // namespace windows
