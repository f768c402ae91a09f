/*
 * Tests the dictionary that maps resource names to checksums, from single records through loading
 * a file to installing one from a downloaded ZIP archive. Record builds the bytes with the
 * product's own writer, whose layout the first test pins, and the later tests use them as file or
 * archive content. Installing reports through a recording host and captured message boxes, so each
 * outcome is checked by result, host calls and messages together.
 */
#include "prepare/ResourceDictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FolderListing.h"
#include "PackageWriter.h"
#include "RecordingHost.h"
#include "support/CraftedZip.h"
#include "support/ScopedLogCapture.h"
#include "support/TestSupport.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::CCapturingMessageBox;
using testing_support::CRecordingHost;
using testing_support::CTempDir;

std::string Record(const std::string& name, int32_t checksum) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(prepare::AppendDictionaryRecord(bytes, name, checksum));
    return std::string(bytes.begin(), bytes.end());
}

class ResourceDictionaryTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        testing_support::WriteTree(m_dir.Path(), {{name, bytes}});
        return m_dir / name;
    }

    CTempDir m_dir;
    prepare::ResourceDictionary m_dictionary;
};

TEST_F(ResourceDictionaryTest, RecordIsLengthNameAndLittleEndianChecksum) {
    // The literal is split after the length byte because a and b are hex digits and would extend
    // the escape. Seven bytes: one length, two name, four checksum.
    EXPECT_EQ(Record("ab", 0x01020304), std::string("\x02"
                                                    "ab\x04\x03\x02\x01",
                                                    7));
    // An empty name is allowed. The explicit size is needed because the first byte is zero; -2 is
    // stored as FE FF FF FF.
    EXPECT_EQ(Record("", -2), std::string("\x00\xFE\xFF\xFF\xFF", 5));
    // 127 is the longest name allowed, giving 1 + 127 + 4 = 132 bytes. One character more is
    // refused and must leave the buffer untouched.
    EXPECT_EQ(Record(std::string(127, 'n'), 1).size(), 132u);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(prepare::AppendDictionaryRecord(bytes, std::string(128, 'n'), 1));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(ResourceDictionaryTest, LoadsRecordsUpToTheFirstOneTheFormatDoesNotAllow) {
    // Two names differ only in case and must stay separate entries, which the lookups below
    // confirm.
    const std::string good =
        Record("img/a.png", 5000) + Record("data/b.txt", -123456) + Record("Img/A.png", 7);
    struct Case {
        const char* label;
        std::string file;
        size_t entries;
    };
    // A bad or cut record ends the load, yet the load succeeds and keeps what came before. Seven
    // bytes of the late record are its length, its name and two of four checksum bytes. The last
    // case announces 127 name bytes and supplies three.
    const Case cases[] = {
        {"empty file", "", 0},
        {"three records", good, 3},
        {"same name twice keeps the first", good + Record("img/a.png", 1), 3},
        {"length byte of 128 stops", good + std::string("\x80", 1) + std::string(200, 'x'), 3},
        {"last record cut in its checksum", good + Record("late", 9).substr(0, 7), 3},
        {"last record cut in its name", good + std::string("\x7F", 1) + "abc", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Emptied first so that the count belongs to this case alone.
        m_dictionary.Clear();
        ASSERT_TRUE(m_dictionary.Load(Write("hashdict.txt", c.file)));
        EXPECT_EQ(m_dictionary.Size(), c.entries);
        if (c.entries == 3) {
            EXPECT_EQ(m_dictionary.Lookup("img/a.png"), 5000);
            EXPECT_EQ(m_dictionary.Lookup("data/b.txt"), -123456);
            EXPECT_EQ(m_dictionary.Lookup("Img/A.png"), 7);
        }
        // An unknown name gives 0, so Lookup alone cannot tell a missing entry from one whose
        // checksum is 0.
        EXPECT_EQ(m_dictionary.Lookup("late"), 0);
        EXPECT_EQ(m_dictionary.Lookup("img/a.PNG"), 0);
    }
}

TEST_F(ResourceDictionaryTest, MissingFileLeavesTheDictionaryAsItWas) {
    ASSERT_TRUE(m_dictionary.Load(Write("one.txt", Record("a", 1))));
    EXPECT_FALSE(m_dictionary.Load(m_dir / "missing.txt"));
    // A folder in place of a file must fail in the same way as a missing one.
    EXPECT_FALSE(m_dictionary.Load(m_dir.Path()));
    EXPECT_EQ(m_dictionary.Size(), 1u);
    EXPECT_EQ(m_dictionary.Lookup("a"), 1);
}

TEST_F(ResourceDictionaryTest, LogsItsLoadTime) {
    std::vector<std::string> lines;
    {
        testing_support::CScopedLogCapture log;
        ASSERT_TRUE(m_dictionary.Load(Write("hashdict.txt", Record("a", 1))));
        // Copied inside the block because the capture ends with it.
        lines = log.Lines();
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], testing::MatchesRegex("3 [0-9]+ ms"));
}

class InstallDictionaryTest : public ResourceDictionaryTest {
protected:
    // A ZIP archive of the given entries, as bytes.
    std::vector<uint8_t> Archive(const std::map<std::string, std::string>& entries) {
        // The archive is made in its own folder, so its source files cannot be mistaken for an
        // installed dictionary in m_dir.
        CTempDir source;
        testing_support::WriteTree(source.Path(), entries);
        std::vector<tools::PackageFile> files;
        std::vector<std::string> skipped;
        std::string error;
        EXPECT_TRUE(tools::ListFolderFiles(source.Path(), files, error, skipped)) << error;
        // The files are listed before the archive is written into the same folder, so it does not
        // contain itself.
        EXPECT_TRUE(tools::WriteZip(files, source / "archive.zip", error)) << error;
        const std::string bytes = testing_support::ReadFile(source / "archive.zip");
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    prepare::DictionaryInstall Install(CRecordingHost& host, const std::vector<uint8_t>& bytes,
                                       const std::string& directory = "") {
        // The directory is a plain prefix to the file name and so must end in a slash. An empty
        // argument means the fixture's folder.
        return prepare::InstallDictionary(host, bytes.data(), bytes.size(),
                                          directory.empty() ? m_dir.Path() + "/" : directory, "hashdict.txt");
    }
};

TEST_F(InstallDictionaryTest, WritesTheEntryFoundInAnyCaseAndReportsReady) {
    CCapturingMessageBox box;
    CRecordingHost host;
    const std::string dictionary = Record("a.txt", 1) + Record("b/c.png", 2);
    ASSERT_EQ(Install(host, Archive({{"HashDict.TXT", dictionary}, {"other.txt", "x"}})),
              prepare::DictionaryInstall::kInstalled);
    EXPECT_THAT(host.calls, ElementsAre("dictionary ready"));
    EXPECT_THAT(box.Messages(), IsEmpty());
    // The file is written under the requested name and not with the archive's spelling.
    EXPECT_EQ(testing_support::ReadFile(m_dir / "hashdict.txt"), dictionary);
}

TEST_F(InstallDictionaryTest, UnusableArchivesShowTheirMessageAndStayNotReady) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const std::string text = "not a zip archive";
    // An empty entry counts as not found. The last archive really holds 5000 bytes but declares
    // 0xFFFFFFFF, and must be refused before a file is written.
    const Case cases[] = {
        {"not an archive", std::vector<uint8_t>(text.begin(), text.end()), "|hashdict OpenZip fail"},
        {"empty body", {}, "|hashdict OpenZip fail"},
        {"no dictionary entry", Archive({{"other.txt", "x"}}), "|hashdict not found"},
        {"empty dictionary entry", Archive({{"hashdict.txt", ""}}), "|hashdict not found"},
        {"entry claiming 4 GB behind a data descriptor",
         testing_support::CraftZip({.name = "hashdict.txt",
                                    .content = std::string(5000, 'r'),
                                    .deflate = true,
                                    .dataDescriptor = true,
                                    .compressedSize = 4u << 20,
                                    .uncompressedSize = 0xFFFFFFFFu}),
         "|hashdict OpenZip fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CCapturingMessageBox box;
        CRecordingHost host;
        EXPECT_EQ(Install(host, c.bytes), prepare::DictionaryInstall::kUnusable);
        EXPECT_THAT(host.calls, IsEmpty());
        EXPECT_THAT(box.Messages(), ElementsAre(c.message));
        EXPECT_FALSE(testing_support::ReadFile(m_dir / "hashdict.txt").size() > 0);
    }
}

// A good archive whose file cannot be kept is not a dictionary the game can use: the flag stays unset,
// and the caller learns that the disk, not the archive, failed (no archive message).
TEST_F(InstallDictionaryTest, AFileThatCannotBeWrittenLeavesTheDictionaryNotReady) {
    // An ordinary file used as the target folder makes the write fail.
    testing_support::WriteFile(m_dir / "plain-file", "x");
    CCapturingMessageBox box;
    CRecordingHost host;
    EXPECT_EQ(Install(host, Archive({{"hashdict.txt", Record("a.txt", 1)}}), m_dir / "plain-file/"),
              prepare::DictionaryInstall::kNotWritten);
    EXPECT_THAT(host.calls, IsEmpty());
    EXPECT_THAT(box.Messages(), IsEmpty());
}

}  // namespace
