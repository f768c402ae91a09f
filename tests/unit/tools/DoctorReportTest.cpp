// The doctor's text report shows what servers sent, never obeys it: control characters in names, found
// texts and fixes are written out.
#include <gtest/gtest.h>

#include <string>

#include "DoctorReport.h"

namespace {

TEST(DoctorReport, ControlCharactersAreWrittenOut) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text, 中文 too", "plain text, 中文 too"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},                   // a window title
        {"\x1b]52;c;ZXZpbA==\x07", "\\x1b]52;c;ZXZpbA==\\x07"},       // the clipboard (OSC 52)
        {"bad\r\xe2\x9c\x93 passed", "bad\\x0d\xe2\x9c\x93 passed"},  // a failed line redrawn as passed
        {"a\nb\tc\x7f", "a\\x0ab\\x09c\\x7f"},
        {"\xc2\x9b"
         "31m",
         "\\u009b31m"},                    // the C1 control sequence introducer
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},  // U+00A0 is no control
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tools::TerminalSafe(c.text), c.shown) << c.shown;
    }
    tools::DoctorCheck check{"cdn \x1b[2J", tools::DoctorCheck::Mark::kFailed, "status 500\r", "fix\x1b[0m"};
    EXPECT_EQ(check.Line(), "\xe2\x9c\x97 cdn \\x1b[2J: status 500\\x0d; fix: fix\\x1b[0m");
}

}  // namespace
