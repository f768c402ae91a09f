/*
 * Feeds the zip reader small crafted archives whose headers may lie about their sizes, and checks
 * both the answer and the memory spent on it. Each row describes one entry; it is built into an
 * archive, opened from memory and read back by name. An allocation probe records the largest
 * single request, so a reader that believes a false size fails even if it later reports
 * corruption.
 */
#include "base/file/ZipArchive.h"

#include <gtest/gtest.h>

#include "support/AllocationProbe.h"
#include "support/CraftedZip.h"

namespace {

using kolib::file::CZipArchive;
using testing_support::CraftedZipEntry;
using testing_support::CraftZip;

// Every case is a whole archive of a few hundred bytes at most: the reader must judge the sizes it is
// told by the bytes it has, before it allocates anything.
TEST(ZipArchiveTest, EntrySizesAreCheckedAgainstTheArchiveBeforeReading) {
    const std::string text(3000, 'a');
    struct Case {
        const char* label;
        CraftedZipEntry entry;
        CZipArchive::ReadResult result;
    };
    // The 4 GB row is chosen to pass a check of the ratio alone: 4194304 * 1032 is 4328521728,
    // more than the claimed 4294967295. Only comparing the compressed size with the archive's real
    // length exposes it.
    const Case cases[] = {
        {"stored", {.content = "stored bytes"}, CZipArchive::ReadResult::kOk},
        {"deflated", {.content = text, .deflate = true}, CZipArchive::ReadResult::kOk},
        {"deflated behind a data descriptor",
         {.content = text, .deflate = true, .dataDescriptor = true},
         CZipArchive::ReadResult::kOk},
        {"descriptor flag, 4 MB stored claimed for 4 GB",
         {.content = text,
          .deflate = true,
          .dataDescriptor = true,
          .compressedSize = 4u << 20,
          .uncompressedSize = 0xFFFFFFFFu},
         CZipArchive::ReadResult::kCorrupt},
        {"stored size beyond the archive",
         {.content = text, .deflate = true, .compressedSize = 1u << 20, .uncompressedSize = 3000},
         CZipArchive::ReadResult::kCorrupt},
        {"inflated size beyond deflate's ratio",
         {.content = text, .deflate = true, .dataDescriptor = true, .uncompressedSize = 0x7FFFFFFFu},
         CZipArchive::ReadResult::kCorrupt},
        {"stored entry larger than its bytes",
         {.content = "short", .uncompressedSize = 6},
         CZipArchive::ReadResult::kCorrupt},
        {"announced size smaller than the content",
         {.content = text, .deflate = true, .dataDescriptor = true, .uncompressedSize = 100},
         CZipArchive::ReadResult::kCorrupt},
        {"announced size zero, content present",
         {.content = text, .deflate = true, .dataDescriptor = true, .uncompressedSize = 0},
         CZipArchive::ReadResult::kCorrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> bytes = CraftZip(c.entry);
        CZipArchive archive;
        // Opening succeeds for the lying archives too; their sizes are judged when the entry is
        // read.
        ASSERT_TRUE(archive.Open(bytes.data(), bytes.size()));
        std::vector<uint8_t> out;
        // Reset here so that crafting and opening the archive do not count towards the limit.
        testing_support::ResetLargestAllocation();
        EXPECT_EQ(archive.ReadEntry(c.entry.name, CZipArchive::NameCase::kSensitive, out), c.result);
        // Nothing beyond what the archive's bytes could inflate to.
        EXPECT_LE(testing_support::LargestAllocation(), (bytes.size() + 1) * 1032);
        if (c.result == CZipArchive::ReadResult::kOk) {
            EXPECT_EQ(std::string(out.begin(), out.end()), c.entry.content);
        } else {
            // A refused entry leaves no partial content, not even the first 100 bytes of the row
            // that announces 100.
            EXPECT_TRUE(out.empty());
        }
    }
}

}  // namespace
