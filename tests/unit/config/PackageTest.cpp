/*
 * Tests reading the settings package, a zip archive that follows the ELF image inside the
 * launcher's own executable. Each test writes an executable into a temporary directory, opens it
 * through LauncherConfig and reads entries from it. Failures are observed in two ways, by the
 * returned bool and by the message boxes, which a capturing object collects as "caption|text".
 * That object is created before the config is used, so messages from both opening and reading are
 * caught.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/LauncherConfig.h"
#include "config/StartupMessages.h"
#include "support/TestSupport.h"

using ::testing::ElementsAre;
using testing_support::CCapturingMessageBox;
using testing_support::CTempDir;

namespace {

const std::string kCaption = config::messages::kStartupFailedCaption;

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(Package, OpensTheArchiveAfterTheImageAndReadsEntriesByExactName) {
    CTempDir dir;
    ASSERT_TRUE(
        testing_support::PackExecutable(dir / "exe", {{"config/cg.txt", "settings"},
                                                      {"config/Style.png", "sprite"},
                                                      {"config/sub/deep.txt", std::string(100000, 'z')}}));
    CCapturingMessageBox box;
    config::LauncherConfig config;
    ASSERT_TRUE(config.OpenPackageFile(dir / "exe"));
    // The archive is appended to the fixture program, so the image must end exactly where the
    // plain program does.
    EXPECT_EQ(config.ImageEnd(), testing_support::ReadFile(FIXTURE_PROGRAM).size());

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(config.ReadPackageEntry("config/cg.txt", bytes));
    EXPECT_EQ(AsText(bytes), "settings");
    // The vector still holds "settings" from the read before; the comparison below shows that a
    // read replaces old content and does not append to it.
    ASSERT_TRUE(config.ReadPackageEntry("config/sub/deep.txt", bytes));
    EXPECT_EQ(AsText(bytes), std::string(100000, 'z'));
    EXPECT_TRUE(box.Messages().empty());

    // Letter case counts for the client's own lookups; the case-blind lookup finds it.
    EXPECT_FALSE(config.ReadPackageEntry("config/style.png", bytes));
    // The whole list is compared, so the failed lookup must show exactly one box and the
    // successful reads before it none.
    EXPECT_THAT(box.Messages(), ElementsAre(kCaption + "|" + config::messages::kEntryMissing));
    EXPECT_TRUE(
        config.Package().Contains("config/style.png", kolib::file::CZipArchive::NameCase::kInsensitive));
    // A folder prefix is not an entry, although entries exist below it.
    EXPECT_FALSE(config.HasPackageEntry("config/"));
}

TEST(Package, StartupFailuresShowTheirMessages) {
    CTempDir dir;
    const std::string program = testing_support::ReadFile(FIXTURE_PROGRAM);
    testing_support::WriteFile(dir / "bare", program);
    testing_support::WriteFile(dir / "garbage", program + std::string(5000, 'G'));
    testing_support::WriteFile(dir / "not-elf", "just text, with no image and no archive");
    struct Case {
        const char* name;
        std::vector<std::string> messages;
    };
    // "bare" and "garbage" differ only in whether anything follows the image: nothing there means
    // no package, while bytes that are not an archive mean a package that cannot be opened.
    const Case cases[] = {
        {"bare", {kCaption + "|" + config::messages::kNoPackage}},
        {"garbage", {kCaption + "|" + config::messages::kOpenZipFailed}},
        {"not-elf", {kCaption + "|" + config::messages::kNoPackage}},
        {"missing", {}},  // a file that cannot be opened ends start-up without a box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCapturingMessageBox box;
        config::LauncherConfig config;
        EXPECT_FALSE(config.OpenPackageFile(dir / c.name));
        EXPECT_EQ(box.Messages(), c.messages);
    }
}

TEST(Package, ToleratesATrailerAfterTheArchive) {
    CTempDir dir;
    // The largest trailer stays below 65535 bytes, the longest comment a zip end record can
    // declare.
    for (const size_t trailerSize : {size_t{1}, size_t{4096}, size_t{60000}}) {
        SCOPED_TRACE(trailerSize);
        std::string trailer(trailerSize, '\0');
        for (size_t i = 0; i < trailer.size(); ++i) {
            // The values run 7, 38, 69 and so on, cut to a byte. As 31 is odd, every 256 bytes in
            // a row hold each value once, so the longer trailers are not just padding of one
            // value.
            trailer[i] = static_cast<char>(i * 31 + 7);
        }
        ASSERT_TRUE(testing_support::PackExecutable(dir / "exe", {{"config/cg.txt", "x=1"}}, trailer));
        CCapturingMessageBox box;
        config::LauncherConfig config;
        ASSERT_TRUE(config.OpenPackageFile(dir / "exe"));
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(config.ReadPackageEntry("config/cg.txt", bytes));
        EXPECT_EQ(AsText(bytes), "x=1");
    }
}

TEST(Package, DamagedEntryIsNotHandedOutAsContent) {
    CTempDir dir;
    const std::string content(4000, 'A');  // stored compressed to a few bytes
    ASSERT_TRUE(testing_support::PackExecutable(dir / "exe", {{"config/a.txt", content}}));
    // The search starts at the program's size, so a matching signature inside the program itself
    // cannot be taken for the archive's.
    std::string bytes = testing_support::ReadFile(dir / "exe");
    // Flip a byte inside the compressed data, just after the local header and its name.
    const size_t header = bytes.find("PK\x03\x04", testing_support::ReadFile(FIXTURE_PROGRAM).size());
    ASSERT_NE(header, std::string::npos);
    // A local header has 30 fixed bytes and the name has 12, so with 2 added the change hits
    // offset 44, the third byte of the data. XOR with a non-zero value is certain to alter it.
    bytes[header + 30 + std::string("config/a.txt").size() + 2] ^= 0x55;
    testing_support::WriteFile(dir / "exe", bytes);

    CCapturingMessageBox box;
    config::LauncherConfig config;
    // Opening still works, because only the entry's data was changed; the damage shows when the
    // entry is read.
    ASSERT_TRUE(config.OpenPackageFile(dir / "exe"));
    std::vector<uint8_t> out;
    EXPECT_FALSE(config.ReadPackageEntry("config/a.txt", out));
    EXPECT_TRUE(out.empty());
    // A damaged entry is reported with the same message as a missing one.
    EXPECT_THAT(box.Messages(), ElementsAre(kCaption + "|" + config::messages::kEntryMissing));
}
