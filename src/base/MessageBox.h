#pragma once

#include <string>

namespace kolib {

// How the program tells the user about a failure it cannot go on from: a plain box with a text and a
// caption, no owner window. The window layer installs a real dialog; until then, and in the tool, the
// text goes to standard error.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual void Show(const std::string& text, const std::string& caption) = 0;
};

// Prints "caption: text" to standard error.
class CStderrMessageBox : public IMessageBox {
public:
    void Show(const std::string& text, const std::string& caption) override;
};

// The process-wide message box; never null (CStderrMessageBox until another is installed).
IMessageBox& GetMessageBox();
// Installs `box` (not owned; must outlive its use) or, with null, the stderr box again.
void SetMessageBox(IMessageBox* box);

// Shows a message through the installed box and writes it to the log as well.
void ShowMessage(const std::string& text, const std::string& caption);

}  // namespace kolib
