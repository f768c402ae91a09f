/*
 * Chooses the wording and caption for the game window's questions and for the notice shown in
 * place of a stopped movie. Only the cache question has a caption of its own in the settings; the
 * others share the one from ConfirmationCaption.
 */
#include "windows/GameQuestions.h"

#include "windows/LauncherLogic.h"

namespace windows {

QuestionText GameQuestionText(GameQuestion question, const config::Settings& settings,
                              const std::string& executablePath) {
    if (question == GameQuestion::kCacheCleaning) {
        return QuestionText{settings.clearFlashMsg, settings.clearFlashTitle};
    }
    const std::string caption = ConfirmationCaption(settings.initname, executablePath);
    if (question == GameQuestion::kRestartAfterCrash) {
        return QuestionText{
            "The game stopped unexpectedly again, soon after it was started again.\n"
            "Restart the game?",
            caption};
    }
    // The launcher asks its questions under the same caption.
    return QuestionText{settings.closeMsg, caption};
}

std::string MovieStoppedNotice(bool restarting) {
    return restarting ? "The game stopped unexpectedly. Starting it again..."
                      : "The game stopped unexpectedly.";
}

}  // namespace windows
