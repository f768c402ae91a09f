/*
 * Drives the tool through its command line and judges it by exit code, printed text and the files
 * left on disk. The single test is a chain: the keys made first go into the package, sign it and
 * then check it, so the ASSERT lines stop the run where later steps would have nothing to work on.
 * The blocks after that reuse the same temporary folder, program and keys to show which packs only
 * warn and which are refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "base/file/FileHelpers.h"
#include "support/TestSupport.h"

using ::testing::HasSubstr;
using testing_support::CTempDir;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunTool;

TEST(ToolSigning, KeygenPackSignAndVerify) {
    CTempDir dir;
    const auto made = RunTool({"keygen", "--out", dir / "keys"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    struct stat status {};
    ASSERT_EQ(stat((dir / "keys/update.key").c_str(), &status), 0);
    // st_mode also carries the file type, so the mask keeps just the permission bits. 0600 lets
    // the owner alone read and write the private key.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::string privateKey = ReadFile(dir / "keys/update.key");
    // A second keygen into the same folder has to fail and leave the key as it was, which the byte
    // comparison with the earlier copy proves. A replaced key could no longer sign for packages
    // that carry the old public key.
    const auto again = RunTool({"keygen", "--out", dir / "keys"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_THAT(again.err, HasSubstr("nothing replaced"));
    EXPECT_EQ(ReadFile(dir / "keys/update.key"), privateKey);
    // An unrelated pair, needed below as the valid key that does not belong to the signature.
    ASSERT_EQ(RunTool({"keygen", "--out", dir / "other"}).exitCode, 0);

    auto files = testing_support::MinimalPackage();
    // The matching public key travels inside the package; with it in place the signed pack below
    // must print no warning.
    files["config/update.pub"] = ReadFile(dir / "keys/update.pub");
    testing_support::WriteTree(dir / "cfg", files);
    testing_support::WriteFile(dir / "exe", ReadFile(FIXTURE_PROGRAM));
    const auto packed = RunTool({"pack", "--exe", dir / "exe", "--config", dir / "cfg", "--out",
                                 dir / "signed", "--sign", dir / "keys/update.key"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_THAT(packed.err, ::testing::Not(HasSubstr("warning")));
    // Same program and settings without --sign, so the missing signature is the sole reason for
    // verify to refuse this file.
    ASSERT_EQ(
        RunTool({"pack", "--exe", dir / "exe", "--config", dir / "cfg", "--out", dir / "unsigned"}).exitCode,
        0);

    struct Case {
        std::string key;
        std::string file;
        int exitCode;
        const char* text;
    };
    // One accepted pair, then three different refusals: a wrong key, a file without a signature,
    // and a private key given where the public one belongs. Each has its own text, so a refusal
    // for the wrong reason fails the test.
    const Case cases[] = {
        {dir / "keys/update.pub", dir / "signed", 0, "signature valid"},
        {dir / "other/update.pub", dir / "signed", 1, "does not match"},
        {dir / "keys/update.pub", dir / "unsigned", 1, "carries no signature"},
        {dir / "keys/update.key", dir / "signed", 1, "not an Ed25519 public key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + c.file);
        const auto checked = RunTool({"verify", "--key", c.key, c.file});
        EXPECT_EQ(checked.exitCode, c.exitCode);
        // The verdict of verify is expected on standard output even when it is a refusal, unlike
        // the messages of keygen and pack, which are looked for on the error stream.
        EXPECT_THAT(checked.out, HasSubstr(c.text));
    }
    // The signature trailer does not disturb the package.
    EXPECT_EQ(RunTool({"settings", dir / "signed"}).exitCode, 0);

    // Signing a package without the public key works but warns: such a build installs no updates.
    testing_support::WriteTree(dir / "cfg2", testing_support::MinimalPackage());
    const auto warned = RunTool({"pack", "--exe", dir / "exe", "--config", dir / "cfg2", "--out",
                                 dir / "nokey", "--sign", dir / "keys/update.key"});
    EXPECT_EQ(warned.exitCode, 0);
    EXPECT_THAT(warned.err, HasSubstr("warning: the package has no config/update.pub"));
    // So does an unsigned package whose settings name an update server; one without them is quiet.
    struct Unsigned {
        std::string extraSettings;
        bool warns;
    };
    // The second row has no server line: exeUrl alone is enough for the warning.
    const Unsigned unsignedCases[] = {
        {"server=upd.example\nversionUrl=/v.txt\nexeUrl=/Launcher", true},
        {"exeUrl=/Launcher", true},
        {"", false},
    };
    for (const Unsigned& c : unsignedCases) {
        SCOPED_TRACE(c.extraSettings);
        CTempDir cfg;
        testing_support::WriteTree(
            cfg.Path(), testing_support::MinimalPackage(testing_support::MinimalSettings(c.extraSettings)));
        const auto quiet =
            RunTool({"pack", "--exe", dir / "exe", "--config", cfg.Path(), "--out", cfg / "out"});
        EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
        // Comparing the search result with npos gives a bool, so one check covers both the rows
        // that must warn and the row that must not. The exit code is 0 either way.
        EXPECT_EQ(quiet.err.find("warning: the package has no config/update.pub") != std::string::npos,
                  c.warns)
            << quiet.err;
    }
    // A public key is no signing key.
    const auto wrongKey = RunTool({"pack", "--exe", dir / "exe", "--config", dir / "cfg", "--out",
                                   dir / "bad", "--sign", dir / "keys/update.pub"});
    EXPECT_EQ(wrongKey.exitCode, 1);
    // A refused pack must not leave an output file behind that could be taken for a finished
    // build.
    EXPECT_FALSE(kolib::file::FileExists(dir / "bad"));

    // A publisher key that is no key would make every later update fail: refused, signed or not.
    for (const std::string& notAKey : {std::string("not a key\n"), ReadFile(dir / "keys/update.key")}) {
        // The two values fail differently: the first is plain text, the second a real key file but
        // the private half.
        auto broken = testing_support::MinimalPackage();
        broken["config/update.pub"] = notAKey;
        CTempDir cfg;
        testing_support::WriteTree(cfg.Path(), broken);
        // Both passes name the same output path, which works because a refused pack leaves nothing
        // there.
        for (const bool sign : {true, false}) {
            SCOPED_TRACE(sign ? "signed" : "unsigned");
            std::vector<std::string> arguments = {"pack",     "--exe", dir / "exe",        "--config",
                                                  cfg.Path(), "--out", dir / "nokey-build"};
            if (sign) {
                arguments.insert(arguments.end(), {"--sign", dir / "keys/update.key"});
            }
            const auto refused = RunTool(arguments);
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_THAT(refused.err, HasSubstr("config/update.pub is not an Ed25519 public key"));
            EXPECT_FALSE(kolib::file::FileExists(dir / "nokey-build"));
        }
    }
}
