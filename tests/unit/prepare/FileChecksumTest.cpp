/*
 * Checks the number that identifies a version of a file: a CRC-32 for listed extensions, the size
 * for other extensions, zero without one. The same rule is tested through a path, a buffer and a
 * running sum fed in pieces. Further tests cover cache files with a scrambled head, the match with
 * the unsigned number in a checksum file, and files that cannot be read.
 */
#include "prepare/FileChecksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "prepare/GameParams.h"
#include "prepare/HeadScramble.h"
#include "prepare/SuffixList.h"
#include "support/TestSupport.h"

namespace {

using testing_support::CTempDir;
using testing_support::WriteFile;

// Gives each test its own temporary folder and a common suffix list, so files of the same name in
// different tests do not meet.
class FileChecksumTest : public testing::Test {
protected:
    // The name may contain folders, as in res/cached.dat. Writing the same name again replaces the
    // content, which the search for a negative checksum relies on.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir / name;
        testing_support::WriteTree(m_dir.Path(), {{name, bytes}});
        return path;
    }

    CTempDir m_dir;
    const prepare::SuffixList m_suffixes{"cbp,swf,zip,txt,dat"};
};

// The standard CRC-32 check value: the CRC of "123456789".
constexpr int32_t kCheckCrc = static_cast<int32_t>(0xCBF43926u);

// The content is nine bytes long, so an expected 9 means that the size was taken and not the CRC.
// The last extension decides: a.txt.png counts as png.
TEST_F(FileChecksumTest, ExtensionDecidesBetweenCrcSizeAndZero) {
    struct Case {
        const char* name;
        int32_t expected;
    };
    const Case cases[] = {
        {"a.txt", kCheckCrc},
        {"a.dat", kCheckCrc},
        {"a.wf", kCheckCrc},  // "wf" occurs inside "swf"
        {"a.png", 9},
        {"a.TXT", 9},  // the list is searched with case
        {"noext", 0},
        {"dir.d/noext", 0},  // a dot in a directory is not an extension
        {"dir.d/a.txt", kCheckCrc},
        {"a.txt.png", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, "123456789");
        EXPECT_EQ(prepare::FileChecksum(path, false, m_suffixes), c.expected);
        // The buffer and the running sum see just the name and the bytes, so they must reach the
        // file's result without a file on disk.
        EXPECT_EQ(
            prepare::BufferChecksum(c.name, reinterpret_cast<const uint8_t*>("123456789"), 9, m_suffixes),
            c.expected);
        // In pieces of every split, including empty ones, the running checksum comes to the same.
        const auto* digits = reinterpret_cast<const uint8_t*>("123456789");
        for (size_t split = 0; split <= 9; ++split) {
            prepare::CRunningChecksum running(c.name, m_suffixes);
            running.Add(digits, split);
            running.Add(digits + split, 0);
            running.Add(digits + split, 9 - split);
            EXPECT_EQ(running.Result(), c.expected) << "split at " << split;
        }
    }
}

// A png is known by its size alone, so "aaaa" and "bbbb" both give 4 and a change that keeps the
// length goes unnoticed. A listed txt file tells them apart.
TEST_F(FileChecksumTest, EqualSizesCountAsTheSameVersionOfAnUnlistedFile) {
    EXPECT_EQ(prepare::FileChecksum(Write("one.png", "aaaa"), false, m_suffixes),
              prepare::FileChecksum(Write("two.png", "bbbb"), false, m_suffixes));
    EXPECT_NE(prepare::FileChecksum(Write("one.txt", "aaaa"), false, m_suffixes),
              prepare::FileChecksum(Write("two.txt", "bbbb"), false, m_suffixes));
}

TEST_F(FileChecksumTest, ScrambledCacheFileGivesTheChecksumOfItsPlainBytes) {
    // Large files are read through a mapping, small ones in steps: both ways give zlib's CRC-32.
    for (size_t length :
         {size_t{0}, size_t{3}, size_t{255}, size_t{300}, size_t{200000}, (size_t{3} << 20) + 7}) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::string plain(length, '\0');
        for (size_t i = 0; i < length; ++i) {
            // As 31 is odd, the pattern runs through all 256 byte values before it repeats,
            // starting 1, 32, 63.
            plain[i] = static_cast<char>(i * 31 + 1);
        }
        std::string cached = plain;
        // Just the head is scrambled, and the smaller of the two lengths keeps the call inside a
        // buffer shorter than that head.
        prepare::ScrambleHead(reinterpret_cast<uint8_t*>(cached.data()),
                              std::min(prepare::kScrambledHeadBytes, cached.size()));
        // Shorter contents are not required to change, so the check that scrambling did something
        // starts at four bytes.
        if (length >= 4) {
            ASSERT_NE(cached, plain);
        }
        const int32_t expected = static_cast<int32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size())));
        EXPECT_EQ(prepare::FileChecksum(Write("plain.dat", plain), false, m_suffixes), expected);
        // The flag says that the file on disk is scrambled. The result must equal that of the
        // plain file, so a cached copy can be compared with a checksum made from the original
        // bytes.
        EXPECT_EQ(prepare::FileChecksum(Write("res/cached.dat", cached), true, m_suffixes), expected);
        // Size-identified files need no unscrambling.
        EXPECT_EQ(prepare::FileChecksum(Write("res/cached.png", cached), true, m_suffixes),
                  static_cast<int32_t>(length));
    }
}

TEST_F(FileChecksumTest, ChecksumWithTopBitSetMatchesItsUnsignedDecimalInTheChecksumFile) {
    // Find a small content whose CRC-32 has the top bit set.
    std::string content;
    int32_t checksum = 0;
    // Goes on until the signed checksum is negative, meaning the top bit is set. About half of all
    // CRC values qualify, so a few attempts are enough.
    for (int i = 0; checksum >= 0; ++i) {
        content = "content " + std::to_string(i);
        checksum = prepare::FileChecksum(Write("frame.dat", content), false, m_suffixes);
    }
    // The file holds the checksum as an unsigned decimal, which is above 2147483647 here. The
    // parser must bring it back to the same negative 32-bit value, or an unchanged file would look
    // like another version.
    const std::string text = std::to_string(static_cast<uint32_t>(checksum)) + " 1";
    ASSERT_GT(std::stoull(text), 2147483647ull);
    const auto pair = prepare::ParseChecksumFile(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->frame, checksum);
}

TEST_F(FileChecksumTest, UnreadableFileHasNoChecksum) {
    // The optional result tells an unreadable file from a real checksum of zero. FileChecksum
    // folds both into 0, the value a file without an extension also gets.
    EXPECT_FALSE(prepare::TryFileChecksum(m_dir / "missing.txt", false, m_suffixes).has_value());
    EXPECT_EQ(prepare::FileChecksum(m_dir / "missing.txt", false, m_suffixes), 0);
    EXPECT_FALSE(prepare::TryFileChecksum(m_dir / "missing.png", false, m_suffixes).has_value());
    // A directory cannot be read as a file.
    Write("dir.txt/inner", "x");
    // Writing dir.txt/inner made dir.txt a folder, so the listed extension alone must not produce
    // a checksum.
    EXPECT_FALSE(prepare::TryFileChecksum(m_dir / "dir.txt", false, m_suffixes).has_value());
}

}  // namespace
