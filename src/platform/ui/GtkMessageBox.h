#pragma once

#include <string>

#include "base/MessageBox.h"

namespace platform::ui {

class CTopWindow;

// The message box of a desktop session: a modal dialog with the text, the caption as its title and an
// OK button.
class CGtkMessageBox : public kolib::IMessageBox {
public:
    void Show(const std::string& text, const std::string& caption) override;
};

// Asks a question with OK and Cancel, Cancel the default (Enter and Escape both mean Cancel), kept
// above other windows. `owner` may be null. Answers true for OK.
bool AskOkCancel(CTopWindow* owner, const std::string& text, const std::string& caption);

}  // namespace platform::ui
