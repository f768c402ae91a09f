/*
 * Holds the process-wide message box, which starts as the stderr one, and routes messages through
 * it.
 */
#include "base/MessageBox.h"

#include <cstdio>

#include "base/Log.h"

namespace kolib {

namespace {

CStderrMessageBox g_stderrBox;
IMessageBox* g_box = &g_stderrBox;

}  // namespace

void CStderrMessageBox::Show(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

IMessageBox& GetMessageBox() {
    return *g_box;
}

void SetMessageBox(IMessageBox* box) {
    g_box = box != nullptr ? box : &g_stderrBox;
}

void ShowMessage(const std::string& text, const std::string& caption) {
    // Logged before the box is shown, so the record exists even while Show has not returned.
    kolib::Log(kolib::kLogWarning, "message box: %s / %s", text.c_str(), caption.c_str());
    g_box->Show(text, caption);
}

}  // namespace kolib
