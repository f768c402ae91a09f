#include <gtest/gtest.h>

#include <string>

#include "base/file/FileHelpers.h"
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
        EXPECT_EQ(kolib::file::GetDirectoryPart(std::string(c.path)), c.part);
        char buffer[64];
        EXPECT_EQ(kolib::file::GetDirectoryPart(c.path, buffer, sizeof buffer), std::string(c.part).size());
        EXPECT_STREQ(buffer, c.part);
    }
    char small[5];
    EXPECT_EQ(kolib::file::GetDirectoryPart("abcdefgh/x", small, sizeof small),
              8u);                // answers the whole length
    EXPECT_STREQ(small, "abcd");  // copies what fits
}

TEST(FileHelpers, CreateDirectoryTreeCreatesWhatIsMissing) {
    CTempDir dir;
    EXPECT_TRUE(kolib::file::CreateDirectoryTree(dir / "a//b/c/"));
    EXPECT_TRUE(kolib::file::FileExists(dir / "a/b/c"));
    EXPECT_TRUE(kolib::file::CreateDirectoryTree(dir / "a/b/c"));  // all there already

    testing_support::WriteFile(dir / "file", "x");
    EXPECT_FALSE(kolib::file::CreateDirectoryTree(dir / "file/below/deeper"));
    EXPECT_FALSE(kolib::file::FileExists(dir / "file/below"));

    EXPECT_FALSE(kolib::file::CreateDirectoryTree(dir / std::string(5000, 'n')));
    EXPECT_FALSE(kolib::file::FileExists(dir / "missing"));
}

TEST(FileHelpers, CreateDirectoryTreeStopsAtAComponentItCannotCreate) {
    // Nobody, root included, may make directories in /proc.
    EXPECT_FALSE(kolib::file::CreateDirectoryTree("/proc/launcher-test-dir/inner"));
    EXPECT_FALSE(kolib::file::FileExists("/proc/launcher-test-dir"));
}
