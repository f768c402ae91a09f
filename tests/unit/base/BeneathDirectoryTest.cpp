/*
 * Checks which names can be read below a directory, and that a whole-file read insists on the
 * exact size. The fixture builds a small tree in a temporary folder and runs the same table of
 * names under both resolution modes, chosen by the test parameter. Each name goes through
 * ReadRegularFile and OpenRegularFile, which must agree. The mode is a static setting, so it is
 * put back after each test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/file/BeneathDirectory.h"
#include "base/file/FileHelpers.h"
#include "support/TestSupport.h"

using kolib::file::CBeneathDirectory;
using testing_support::CTempDir;

namespace {

// The parent folders come first because an ofstream does not create them. The temporary stream
// closes at the end of its statement, so the text is written out before the function returns.
void WriteText(const std::string& path, const std::string& text) {
    kolib::file::CreateDirectoryTree(kolib::file::GetDirectoryPart(path));
    std::ofstream(path, std::ios::binary) << text;
}

// Reads below a directory where links, a FIFO and a folder sit beside real files, once resolved by the
// kernel and once component by component: both ways must answer alike.
class BeneathDirectoryRead : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        CBeneathDirectory::SetKernelResolution(GetParam());
        WriteText(m_root / "cache/a.txt", "plain");
        WriteText(m_root / "cache/sub/b.txt", "deeper");
        WriteText(m_root / "cache/empty.txt", "");
        WriteText(m_root / "outside/secret.txt", "secret");
        ASSERT_EQ(symlink((m_root / "outside/secret.txt").c_str(), (m_root / "cache/file-link").c_str()), 0);
        ASSERT_EQ(symlink((m_root / "outside").c_str(), (m_root / "cache/dir-link").c_str()), 0);
        // A relative target resolves from the link's own folder, so this one leads to cache/a.txt.
        ASSERT_EQ(symlink("a.txt", (m_root / "cache/inner-link").c_str()), 0);
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here.
        ASSERT_EQ(mkfifo((m_root / "cache/pipe").c_str(), 0600), 0);
    }
    void TearDown() override { CBeneathDirectory::SetKernelResolution(true); }

    CTempDir m_root;
};

TEST_P(BeneathDirectoryRead, ReadsRegularFilesAndNothingElse) {
    struct Case {
        const char* name;
        bool readable;
        const char* content;
    };
    const Case cases[] = {
        {"a.txt", true, "plain"},
        {"sub/b.txt", true, "deeper"},
        {"empty.txt", true, ""},
        {"missing.txt", false, ""},
        {"file-link", false, ""},   // a link leading out
        {"inner-link", false, ""},  // even one that stays inside
        {"dir-link/secret.txt", false, ""},
        {"pipe", false, ""},  // never waited on
        {"sub", false, ""},   // a folder is no file
        {"../outside/secret.txt", false, ""},
        {"sub/../a.txt", false, ""},
        {"./a.txt", false, ""},
        {"sub//b.txt", false, ""},
        {"/etc/hostname", false, ""},
        {"", false, ""},
    };
    const CBeneathDirectory cache(m_root / "cache");
    ASSERT_TRUE(cache.IsOpen());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts filled so that leftovers show: reading empty.txt must leave no bytes, not these
        // three.
        std::vector<uint8_t> bytes{1, 2, 3};
        ASSERT_EQ(cache.ReadRegularFile(c.name, bytes), c.readable);
        if (c.readable) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
        }
        // 99 matches no content length in the table (5, 6 and 0), so a size that was never set is
        // noticed.
        size_t size = 99;
        const int fd = cache.OpenRegularFile(c.name, size);
        EXPECT_EQ(fd >= 0, c.readable);
        if (fd >= 0) {
            EXPECT_EQ(size, std::string(c.content).size());
            close(fd);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KernelAndComponentWalk, BeneathDirectoryRead, ::testing::Bool());

TEST(BeneathDirectory, ReadWholeWantsExactlyTheSize) {
    CTempDir dir;
    WriteText(dir / "f", "12345");
    struct Case {
        size_t size;
        bool whole;
    };
    // The file holds five bytes: asking for 4 leaves one unread and asking for 6 runs out early,
    // and both must fail. Each round opens the file again to start at offset 0.
    for (const Case c : {Case{5, true}, Case{4, false}, Case{6, false}}) {
        SCOPED_TRACE(c.size);
        const int fd = open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> into(c.size);
        EXPECT_EQ(kolib::file::ReadWhole(fd, into.data(), c.size), c.whole);
        close(fd);
    }
}

}  // namespace
