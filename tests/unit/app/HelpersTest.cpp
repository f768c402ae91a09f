/*
 * Checks the path, folder and text helpers of app by direct calls with known answers. The folder
 * tests build real trees in a temporary folder and cover failures as well as success. The text
 * test depends on the order of its calls, because the results of ToWide share one buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/FileHelpers.h"
#include "app/TextHelpers.h"
#include "support/TestSupport.h"

using testing_support::CTempDir;

TEST(FileHelpers, GetDirectoryPart) {
    struct Case {
        const char* path;
        const char* part;
    };
    const Case cases[] = {
        {"/data/qnrt_vex/res/a.png", "/data/qnrt_vex/res"},
        {"res/a.png", "res"},
        {"a.png", ""},
        {"/a.png", ""},  // no separator after the first character
        {"dir/", "dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(app::GetDirectoryPart(std::string(c.path)), c.part);
        char buffer[64];
        // The buffer form returns the length of the directory part without the terminator, so
        // "res/a.png" gives 3 and leaves "res" in the buffer.
        EXPECT_EQ(app::GetDirectoryPart(c.path, buffer, sizeof buffer), std::string(c.part).size());
        EXPECT_STREQ(buffer, c.part);
    }
    char small[5];
    EXPECT_EQ(app::GetDirectoryPart("abcdefgh/x", small, sizeof small), 8u);  // answers the whole length
    EXPECT_STREQ(small, "abcd");                                              // copies what fits
}

TEST(FileHelpers, CreateDirectoryTreeCreatesWhatIsMissing) {
    CTempDir dir;
    EXPECT_TRUE(app::CreateDirectoryTree(dir / "a//b/c/"));
    EXPECT_TRUE(app::FileExists(dir / "a/b/c"));
    EXPECT_TRUE(app::CreateDirectoryTree(dir / "a/b/c"));  // all there already

    testing_support::WriteFile(dir / "file", "x");
    // "file" is a regular file, so no folder can be made below it, whatever rights the test runs
    // with.
    EXPECT_FALSE(app::CreateDirectoryTree(dir / "file/below/deeper"));
    EXPECT_FALSE(app::FileExists(dir / "file/below"));

    EXPECT_FALSE(app::CreateDirectoryTree(dir / std::string(5000, 'n')));
    EXPECT_FALSE(app::FileExists(dir / "missing"));
}

TEST(FileHelpers, CreateDirectoryTreeStopsAtAComponentItCannotCreate) {
    // Nobody, root included, may make directories in /proc.
    EXPECT_FALSE(app::CreateDirectoryTree("/proc/launcher-test-dir/inner"));
    EXPECT_FALSE(app::FileExists("/proc/launcher-test-dir"));
}

TEST(TextHelpers, ToWideSharesOneBufferAndWideToOemChecksTheSize) {
    app::ToWide(std::string(64, 'g').c_str(), true);  // grown once, so the calls below reuse it
    const char* first = app::ToWide("first", true);
    // The text has to be copied here, since the next call writes over the characters that first
    // points to.
    const std::string kept = first;
    const char* second = app::ToWide("second \xe6\xb8\xb8 \xff", true);
    EXPECT_EQ(first, second);  // one shared buffer: the first result is overwritten
    EXPECT_STREQ(first, "second \xe6\xb8\xb8 \xef\xbf\xbd");
    EXPECT_EQ(kept, "first");
    EXPECT_EQ(app::ToWide(nullptr, true), nullptr);

    char buffer[6] = "xxxxx";
    // Six characters need seven bytes with the terminator and the buffer has six. "12345" fills it
    // exactly.
    EXPECT_FALSE(app::WideToOem("123456", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "xxxxx");  // nothing written
    EXPECT_TRUE(app::WideToOem("12345", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "12345");
}
