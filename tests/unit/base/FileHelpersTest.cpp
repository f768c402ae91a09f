#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/file/FileHelpers.h"
#include "base/file/WritableDirectory.h"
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

// Whether files can be kept in a folder is proved by making one there; the probe leaves nothing behind
// and answers the system's reason when it fails (for reasons that stop root as well).
TEST(WritableDirectory, ProbedByAFileThatDoesNotStay) {
    CTempDir dir;
    testing_support::WriteFile(dir / "file", "x");
    EXPECT_EQ(kolib::file::ProbeWritableDirectory(dir.Path()), 0);
    EXPECT_EQ(testing_support::RunProgram({"/bin/ls", "-A", dir.Path()}).out, "file\n");
    EXPECT_EQ(kolib::file::ProbeWritableDirectory(dir / "missing"), ENOENT);
    EXPECT_EQ(kolib::file::ProbeWritableDirectory(dir / "file"), ENOTDIR);
    EXPECT_NE(kolib::file::ProbeWritableDirectory("/proc/self"), 0);

    EXPECT_EQ(kolib::file::PrepareWritableDirectory(dir / "made/here/"), 0);
    EXPECT_TRUE(kolib::file::FileExists(dir / "made/here"));
    EXPECT_EQ(testing_support::RunProgram({"/bin/ls", "-A", dir / "made/here"}).out, "");
    EXPECT_EQ(kolib::file::PrepareWritableDirectory(dir / "file/below"), ENOTDIR);
    EXPECT_EQ(kolib::file::PrepareWritableDirectory(dir / std::string(5000, 'n')), ENAMETOOLONG);
    EXPECT_NE(kolib::file::PrepareWritableDirectory("/proc/launcher-test-dir"), 0);
}
