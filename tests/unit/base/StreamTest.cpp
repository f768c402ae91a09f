/*
 * Tests file streams on files in temporary directories: which paths and modes yield a handle, how
 * reads, writes and size changes move the position, and what CopyFrom does to its source. Streams
 * that write sit in their own scope where the file is read back afterwards, so they are closed by
 * then.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "base/stream/FileStream.h"
#include "support/TestSupport.h"

using kolib::stream::CFileStream;
using kolib::stream::CHandleStream;
using testing_support::CTempDir;

TEST(FileStream, MissingFileWithoutCreateHasNoHandle) {
    CTempDir dir;
    CFileStream stream(dir / "missing", kolib::stream::kFileModeOpen);
    EXPECT_EQ(stream.GetHandle(), CHandleStream::kInvalidHandle);
    EXPECT_FALSE(stream.IsOpen());
}

// Opening something that is not a regular file never waits for another process and yields no handle.
TEST(FileStream, OnlyRegularFilesOpenForReading) {
    CTempDir dir;
    testing_support::WriteFile(dir / "plain", "bytes");
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang the test here.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        bool opens;
    };
    const Case cases[] = {{"plain", true}, {"fifo", false}, {".", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFileStream stream(dir / c.name, kolib::stream::kFileRead);
        EXPECT_EQ(stream.IsOpen(), c.opens);
    }
}

TEST(FileStream, CreateReplacesAndReadModeReadsBack) {
    CTempDir dir;
    testing_support::WriteFile(dir / "f", "old content that is longer");
    {
        CFileStream out(dir / "f", kolib::stream::kFileModeCreate);
        ASSERT_TRUE(out.IsOpen());
        EXPECT_EQ(out.Write("hello", 5), 5);
    }
    CFileStream in(dir / "f", kolib::stream::kFileModeOpen);
    ASSERT_TRUE(in.IsOpen());
    // The old content was longer than five bytes, so this size shows that creating emptied the
    // file first.
    EXPECT_EQ(in.GetSize(), 5);
    char buffer[16] = {};
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 0);  // end of file
}

TEST(FileStream, GetSizeAndSetSizeKeepOrMoveThePosition) {
    CTempDir dir;
    CFileStream file(dir / "f", kolib::stream::kFileModeCreate);
    file.Write("0123456789", 10);
    EXPECT_EQ(file.Seek(3, kolib::stream::kSeekBegin), 3);
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.Seek(0, kolib::stream::kSeekCurrent), 3);  // position unchanged
    EXPECT_TRUE(file.SetSize(4));
    EXPECT_EQ(file.GetSize(), 4);
    // The position was 3 and is now at the new end, so SetSize moves it even when the old one
    // would still be valid.
    EXPECT_EQ(file.Seek(0, kolib::stream::kSeekCurrent), 4);
    EXPECT_EQ(file.Seek(-1, kolib::stream::kSeekBegin), -1);
    EXPECT_EQ(file.Seek(0, 9), -1);  // unknown origin
}

TEST(FileStream, CopyFromWholeSourceIgnoresAndRestoresItsPosition) {
    CTempDir dir;
    std::string content(20000, '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        // The cast wraps, and as 7 is odd each byte value occurs, zero included, so a copy that
        // treated the data as text would fail.
        content[i] = static_cast<char>(i * 7);
    }
    testing_support::WriteFile(dir / "src", content);
    CFileStream source(dir / "src", kolib::stream::kFileModeOpen);
    source.Seek(1234, kolib::stream::kSeekBegin);
    {
        CFileStream target(dir / "dst", kolib::stream::kFileModeCreate);
        // A count of 0 means the whole source from its first byte, although its position is 1234.
        EXPECT_EQ(target.CopyFrom(source, 0), 20000);
    }
    EXPECT_EQ(source.Seek(0, kolib::stream::kSeekCurrent), 1234);
    EXPECT_EQ(testing_support::ReadFile(dir / "dst"), content);

    // A counted copy starts at the source's position and stops early at its end.
    {
        CFileStream target(dir / "part", kolib::stream::kFileModeCreate);
        // The first copy left the source at 1234, so 18766 bytes remain and the answer is that
        // number, not the 100000 asked for.
        EXPECT_EQ(target.CopyFrom(source, 100000), 20000 - 1234);
    }
    EXPECT_EQ(testing_support::ReadFile(dir / "part"), content.substr(1234));
}
