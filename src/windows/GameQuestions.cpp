#include "windows/GameQuestions.h"

#include "windows/LauncherLogic.h"

namespace windows {

QuestionText GameQuestionText(GameQuestion question, const config::Settings& settings,
                              const std::string& executablePath) {
    if (question == GameQuestion::kCacheCleaning) {
        return QuestionText{settings.clearFlashMsg, settings.clearFlashTitle};
    }
    // The launcher asks its questions under the same caption.
    return QuestionText{settings.closeMsg, ConfirmationCaption(settings.initname, executablePath)};
}

}  // namespace windows
