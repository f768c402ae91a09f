// launcher-tool cdn, encipher and decipher, checked by reading their output back with the client's own
// routines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../prepare/RecordingHost.h"
#include "base/file/FileHelpers.h"
#include "embed/GameFrameCipher.h"
#include "embed/GameFrameFile.h"
#include "prepare/FileChecksum.h"
#include "prepare/GameParams.h"
#include "prepare/HeadScramble.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/SuffixList.h"
#include "support/TestSupport.h"

using ::testing::HasSubstr;
using testing_support::CTempDir;
using testing_support::ReadFile;
using testing_support::RunTool;

namespace {

constexpr const char* kKey = "operator's key!!";

std::string Bytes(size_t length, int seed) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed)) >> 3);
    }
    return bytes;
}

const std::map<std::string, std::string> kResources = {
    {"ui/main.swf", Bytes(70000, 1)},
    {"ui/skin/panel.png", Bytes(3000, 2)},
    {"data/items.txt", "sword 1\nshield 2\n"},
    {"data/config.dat", Bytes(10, 3)},
    {"README", "no extension"},
    {"sound/theme.mp3", Bytes(1, 4)},
};

class ToolCdnTest : public testing::Test {
protected:
    void SetUp() override {
        testing_support::WriteTree(m_dir / "res", kResources);
        m_movie = "FWS" + Bytes(5003, 9);
        testing_support::WriteFile(m_dir / "movie.swf", m_movie);
    }
    std::vector<std::string> Arguments(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {
            "cdn",   "--resources", m_dir / "res", "--frame", m_dir / "movie.swf",
            "--out", m_dir / "out", "--key",       kKey};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    CTempDir m_dir;
    std::string m_movie;
    prepare::ResourceDictionary m_dictionary;
};

TEST_F(ToolCdnTest, OutputIsWhatTheClientAccepts) {
    const auto result = RunTool(Arguments());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("6 resources"));
    const std::string out = m_dir / "out";

    // The checksum file names the current game frame and dictionary by the client's own rule.
    const prepare::SuffixList suffixes("cbp,swf,zip,txt,dat");
    const std::string checksumText = ReadFile(out + "/hashkey.txt");
    const auto pair = prepare::ParseChecksumFile(reinterpret_cast<const uint8_t*>(checksumText.data()),
                                                 checksumText.size());
    ASSERT_TRUE(pair.has_value()) << checksumText;
    EXPECT_EQ(pair->frame, prepare::FileChecksum(out + "/GameFrame.dat", false, suffixes));
    EXPECT_EQ(pair->dictionary, prepare::FileChecksum(out + "/hashdict.txt", false, suffixes));

    // The archive installs the dictionary into a data directory, byte for byte.
    CTempDir data;
    testing_support::CRecordingHost host;
    const std::string archive = ReadFile(out + "/hashdict.zip");
    ASSERT_EQ(prepare::InstallDictionary(host, reinterpret_cast<const uint8_t*>(archive.data()),
                                         archive.size(), data.Path(), "hashdict.txt"),
              prepare::DictionaryInstall::kInstalled);
    EXPECT_EQ(ReadFile(data / "hashdict.txt"), ReadFile(out + "/hashdict.txt"));
    ASSERT_TRUE(m_dictionary.Load(data / "hashdict.txt"));
    EXPECT_EQ(m_dictionary.Size(), kResources.size());

    // Every resource is published under its name, and a cached copy of it (scrambled, as the client's
    // writer stores it) counts as current.
    for (const auto& [name, content] : kResources) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(out + "/" + name), content);
        std::string cached = content;
        prepare::ScrambleHead(reinterpret_cast<uint8_t*>(cached.data()),
                              std::min(prepare::kScrambledHeadBytes, cached.size()));
        testing_support::WriteTree(data / "cache", {{name, cached}});
        EXPECT_EQ(m_dictionary.Lookup(name), prepare::FileChecksum(data / "cache/" + name, true, suffixes));
    }
    EXPECT_NE(m_dictionary.Lookup("ui/main.swf"), 70000);  // listed: a CRC, not the size
    EXPECT_EQ(m_dictionary.Lookup("ui/skin/panel.png"), 3000);

    // The game frame deciphers to the movie.
    std::string movie;
    EXPECT_TRUE(
        embed::ReadGameFrame(out + "/GameFrame.dat", kKey, [&movie](const uint8_t* bytes, size_t length) {
            movie.assign(reinterpret_cast<const char*>(bytes), length);
            return true;
        }));
    EXPECT_EQ(movie, m_movie);
}

TEST_F(ToolCdnTest, NamesAndSuffixListFollowTheOptions) {
    const auto result = RunTool(Arguments({"--suffix", "png", "--hashkey", "k.txt", "--hashdicttxt", "d.bin",
                                           "--hashdictzip", "d.zip", "--swf", "frame.swf"}));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string out = m_dir / "out";
    for (const char* name : {"k.txt", "d.bin", "d.zip", "frame.swf"}) {
        EXPECT_TRUE(kolib::file::FileExists(out + "/" + name)) << name;
    }
    const prepare::SuffixList suffixes("png");
    const std::string dictionary = ReadFile(out + "/d.bin");
    m_dictionary.Parse(reinterpret_cast<const uint8_t*>(dictionary.data()), dictionary.size());
    EXPECT_EQ(m_dictionary.Lookup("ui/main.swf"), 70000);  // not listed now: its size
    EXPECT_EQ(m_dictionary.Lookup("ui/skin/panel.png"),
              prepare::BufferChecksum(
                  "panel.png", reinterpret_cast<const uint8_t*>(kResources.at("ui/skin/panel.png").data()),
                  3000, suffixes));
    // Names not in the list are compared by size only: the tool says so.
    EXPECT_THAT(result.err, HasSubstr("frame.swf is not in the suffix list"));
}

TEST_F(ToolCdnTest, RefusesWhatTheClientCouldNotUse) {
    struct Case {
        const char* label;
        std::map<std::string, std::string> extraResources;
        std::vector<std::string> extraArguments;
        int exitCode;
        const char* message;
    };
    const std::string longName = "dir/" + std::string(124, 'n');  // 128 bytes
    const Case cases[] = {
        {"name over 127 bytes", {{longName, "x"}}, {}, 1, "longer than 127 bytes"},
        {"name of a published file", {{"hashkey.txt", "x"}}, {}, 1, "taken by a published file: hashkey.txt"},
        {"key of the wrong length", {}, {"--key", "short"}, 2, "the key is 5 bytes long"},
        {"two outputs with one name", {}, {"--swf", "hashdict.zip"}, 2, "four different files"},
        {"output name with a directory", {}, {"--hashkey", "a/b.txt"}, 2, "not a plain file name"},
        {"output inside the resources", {}, {"--out", ""}, 1, "must not lie inside --resources"},
        {"name with a backslash", {{"ui\\skin.png", "x"}}, {}, 1, "name with a backslash: ui\\skin.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CTempDir dir;
        auto resources = kResources;
        resources.insert(c.extraResources.begin(), c.extraResources.end());
        testing_support::WriteTree(dir / "res", resources);
        std::vector<std::string> arguments = {
            "cdn",   "--resources", dir / "res", "--frame", m_dir / "movie.swf",
            "--out", dir / "out",   "--key",     kKey};
        for (size_t i = 0; i < c.extraArguments.size(); ++i) {
            // "--out" with an empty value stands for a directory inside the resources.
            const bool outInside = c.extraArguments[i] == "--out";
            arguments.push_back(c.extraArguments[i]);
            if (outInside) {
                arguments.push_back(dir / "res/out");
                ++i;
            }
        }
        const auto result = RunTool(arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_THAT(result.err, HasSubstr(c.message));
        EXPECT_FALSE(kolib::file::FileExists(dir / "out/hashkey.txt"));
        EXPECT_FALSE(kolib::file::FileExists(dir / "res/out"));
    }
    // 127 bytes is the longest name the dictionary holds.
    testing_support::WriteTree(m_dir / "res", {{"dir/" + std::string(123, 'n'), "x"}});
    EXPECT_EQ(RunTool(Arguments()).exitCode, 0);
}

TEST_F(ToolCdnTest, RefusesEmptyOrEscapingResourcesAndWarnsOfNamesWithoutExtension) {
    // Without an extension the client's checksum is 0: published, with a warning.
    auto result = RunTool(Arguments());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("README has no extension; its checksum is 0"));
    EXPECT_THAT(result.err, testing::Not(HasSubstr("main.swf has no extension")));

    CTempDir empty;
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(empty / "res"));
    result = RunTool({"cdn", "--resources", empty / "res", "--frame", m_dir / "movie.swf", "--out",
                      empty / "out", "--key", kKey});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("no resources under"));
    EXPECT_FALSE(kolib::file::FileExists(empty / "out/hashdict.zip"));

    testing_support::WriteTree(m_dir.Path(), {{"elsewhere/secret.txt", "secret"}});
    ASSERT_EQ(symlink("../../elsewhere/secret.txt", (m_dir / "res/data/secret.txt").c_str()), 0);
    result = RunTool(Arguments());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("the link data/secret.txt leads outside the folder"));
}

TEST_F(ToolCdnTest, NeverWritesThroughLinksPlantedInTheOutputFolder) {
    testing_support::WriteTree(m_dir.Path(), {{"victim.txt", "keep"}, {"victim-dir/keep.txt", "keep"}});
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(m_dir / "out/data"));
    ASSERT_EQ(symlink((m_dir / "victim.txt").c_str(), (m_dir / "out/data/items.txt").c_str()), 0);
    ASSERT_EQ(symlink((m_dir / "victim.txt").c_str(), (m_dir / "out/hashkey.txt").c_str()), 0);
    auto result = RunTool(Arguments());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The links were replaced by the published files; what they pointed to is untouched.
    EXPECT_EQ(ReadFile(m_dir / "victim.txt"), "keep");
    EXPECT_EQ(ReadFile(m_dir / "out/data/items.txt"), kResources.at("data/items.txt"));
    struct stat status {};
    ASSERT_EQ(lstat((m_dir / "out/hashkey.txt").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));

    // A linked folder on the way is refused rather than written through.
    std::filesystem::remove_all(m_dir / "out/ui");
    ASSERT_EQ(symlink((m_dir / "victim-dir").c_str(), (m_dir / "out/ui").c_str()), 0);
    result = RunTool(Arguments());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot write ui/"));
    EXPECT_FALSE(kolib::file::FileExists(m_dir / "victim-dir/main.swf"));
    EXPECT_FALSE(kolib::file::FileExists(m_dir / "victim-dir/skin"));
}

TEST(ToolCipher, EncipherAndDecipherAreTheClientsTransform) {
    CTempDir dir;
    const std::string movie = Bytes(1000003, 7);
    testing_support::WriteFile(dir / "movie.swf", movie);
    auto result = RunTool({"encipher", "--key", kKey, dir / "movie.swf", dir / "frame.dat"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string frame = ReadFile(dir / "frame.dat");
    ASSERT_EQ(frame.size(), movie.size());
    std::string deciphered(frame.size(), '\0');
    ASSERT_EQ(embed::DecryptGameFrame(reinterpret_cast<const uint8_t*>(frame.data()),
                                      static_cast<int64_t>(frame.size()), kKey,
                                      reinterpret_cast<uint8_t*>(deciphered.data())),
              static_cast<int64_t>(frame.size()));
    EXPECT_TRUE(deciphered == movie);

    result = RunTool({"decipher", "--key", kKey, dir / "frame.dat", dir / "back.swf"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(ReadFile(dir / "back.swf") == movie);
}

TEST(ToolCipher, ReportsBadArguments) {
    CTempDir dir;
    testing_support::WriteFile(dir / "in", "abc");
    testing_support::WriteFile(dir / "empty", "");
    testing_support::WriteFile(dir / "movie.swf", "CWS" + Bytes(100, 5));
    ASSERT_EQ(RunTool({"encipher", "--key", kKey, dir / "movie.swf", dir / "frame.dat"}).exitCode, 0);
    const auto right = RunTool({"decipher", "--key", kKey, dir / "frame.dat", dir / "right.swf"});
    EXPECT_EQ(right.exitCode, 0);
    EXPECT_EQ(right.err, "");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{"encipher", "--key", "0123456789", dir / "in", dir / "out"}, 2, "must be 16, 24 or 32 bytes"},
        {{"decipher", dir / "in", dir / "out"}, 2, "--key, IN and OUT are needed"},
        {{"decipher", "--key", kKey, dir / "missing", dir / "out"}, 1, "cannot open"},
        {{"encipher", "--key", kKey, dir / "in", dir / "no/such/dir/out"}, 1, "cannot create a file beside"},
        {{"encipher", "--key", kKey, dir / "empty", dir / "out"},
         1,
         "empty is empty; there is nothing to encipher"},
        {{"decipher", "--key", kKey, dir / "empty", dir / "out"},
         1,
         "empty is empty; there is nothing to decipher"},
        {{"encipher", "--key", kKey, dir.Path(), dir / "out"}, 1, "is a folder, not a file"},
        {{"decipher", "--key", "another key 16by", dir / "frame.dat", dir / "wrong.swf"},
         0,
         "wrong.swf is not a SWF movie (no FWS, CWS or ZWS header)"},
        {{"settings", dir.Path()}, 1, "is a folder, not a packed executable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.message);
        const auto result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_THAT(result.err, HasSubstr(c.message));
    }
    EXPECT_FALSE(kolib::file::FileExists(dir / "out"));
    const auto help = RunTool({"cdn", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, HasSubstr("--resources DIR"));
}

}  // namespace
