#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/file/FileHelpers.h"
#include "support/TestSupport.h"

using ::testing::HasSubstr;
using testing_support::CTempDir;
using testing_support::RunProgram;
using testing_support::RunTool;

namespace {

// An executable with the run bit, like the client's build output.
std::string ExecutableCopy(const CTempDir& dir) {
    const std::string path = dir / "Launcher";
    testing_support::WriteFile(path, testing_support::ReadFile(FIXTURE_PROGRAM));
    chmod(path.c_str(), 0755);
    return path;
}

}  // namespace

TEST(ToolPack, PacksChecksAndPrintsTheSettings) {
    CTempDir dir;
    const std::string exe = ExecutableCopy(dir);
    testing_support::WriteTree(
        dir / "cfg",
        testing_support::MinimalPackage(testing_support::MinimalSettings(
            "title=Dragon \"Quest\"\naesKey=abcdefghijklmnop\nmenuCount=1\n[menu1]\ntitle=Restart\ntype=1")));
    const auto packed = RunTool({"pack", "--exe", exe, "--config", dir / "cfg", "--out", dir / "out"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_THAT(packed.out, HasSubstr("packed 2 files"));
    struct stat status {};
    ASSERT_EQ(stat((dir / "out").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u);
    // The packed program still runs.
    EXPECT_EQ(RunProgram({dir / "out"}).exitCode, 0);

    const auto settings = RunTool({"settings", dir / "out"});
    ASSERT_EQ(settings.exitCode, 0) << settings.err;
    EXPECT_THAT(settings.out, HasSubstr("\"title\":\"Dragon \\\"Quest\\\"\""));
    EXPECT_THAT(settings.out, HasSubstr("\"port\":80,"));
    EXPECT_THAT(settings.out, HasSubstr("\"aesKey\":\"****************\""));
    EXPECT_THAT(settings.out,
                HasSubstr("\"link\":[{\"url\":\"http://127.0.0.1/\",\"x\":0,\"y\":0,\"width\":0,"
                          "\"height\":0,\"type\":4}]"));
    EXPECT_THAT(settings.out, HasSubstr("\"menu\":[{\"title\":\"Restart\",\"type\":1,\"shortCut\":0}]"));
    EXPECT_THAT(settings.out, HasSubstr("\"gamePic\":[],\"gamebutton\":[]"));
    EXPECT_THAT(settings.out, HasSubstr("\"tipmsg\":[\"\",\"\",\"\",\"\",\"\"]"));
    EXPECT_THAT(settings.out, HasSubstr("\"edgeImage\":[9,9,9,9,9,9,9,9]"));

    const auto secrets = RunTool({"settings", "--show-secrets", dir / "out"});
    EXPECT_THAT(secrets.out, HasSubstr("\"aesKey\":\"abcdefghijklmnop\""));

    // Packing a packed executable again replaces its package instead of stacking a second one.
    testing_support::WriteTree(dir / "cfg",
                               {{"config/cg.txt", testing_support::MinimalSettings("title=Second")}});
    ASSERT_EQ(
        RunTool({"pack", "--exe", dir / "out", "--config", dir / "cfg", "--out", dir / "again"}).exitCode, 0);
    const std::string again = testing_support::ReadFile(dir / "again");
    EXPECT_EQ(again.compare(0, testing_support::ReadFile(exe).size(), testing_support::ReadFile(exe)), 0);
    const std::string endOfArchive = "PK\x05\x06";
    const size_t first = again.find(endOfArchive);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(again.find(endOfArchive, first + 1), std::string::npos);  // one archive only
    EXPECT_THAT(RunTool({"settings", dir / "again"}).out, HasSubstr("\"title\":\"Second\""));
}

TEST(ToolPack, RefusesWhatTheClientWouldRefuseAndWritesNothing) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        const char* message;
    };
    const Case cases[] = {
        {"no settings", {{"config/main1.png", "p"}}, "启动失败: 读取ini文件失败"},
        {"no picture", {{"config/cg.txt", testing_support::MinimalSettings()}}, "启动失败: 读取图片失败"},
        {"short key", testing_support::MinimalPackage(testing_support::MinimalSettings("aesKey=123")),
         "load fail: len error"},
        {"no links", testing_support::MinimalPackage("[global]\nlinkCount=0\n"),
         "linkCount in [global] is below 1"},
        {"count no package holds", testing_support::MinimalPackage("[global]\nlinkCount=1000000000\n"),
         "linkCount=1000000000 in [global] is more records than any package holds"},
        {"settings saved as UTF-16", testing_support::MinimalPackage(std::string("\xFF\xFE[\0g\0]\0", 8)),
         "config/cg.txt is not UTF-8/ANSI text: it contains NUL bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        testing_support::WriteTree(dir / "cfg", c.files);
        const auto packed =
            RunTool({"pack", "--exe", ExecutableCopy(dir), "--config", dir / "cfg", "--out", dir / "out"});
        EXPECT_EQ(packed.exitCode, 1);
        EXPECT_THAT(packed.err, HasSubstr(c.message));
        EXPECT_FALSE(kolib::file::FileExists(dir / "out"));
        // No temporary file is left behind either.
        EXPECT_EQ(RunProgram({"/bin/sh", "-c", "ls '" + dir.Path() + "' | grep -c partial"}).out, "0\n");
    }
}

TEST(ToolPack, RefusesLinksThatLeaveTheConfigFolder) {
    for (const char* target : {"../../outside", ".."}) {  // out of the folder; a loop back into it
        SCOPED_TRACE(target);
        CTempDir dir;
        testing_support::WriteTree(dir / "cfg",
                                   testing_support::MinimalPackage(testing_support::MinimalSettings()));
        testing_support::WriteTree(dir / "outside", {{"shadow", "secret"}});
        ASSERT_EQ(symlink(target, (dir / "cfg/config/linked").c_str()), 0);
        const auto packed =
            RunTool({"pack", "--exe", ExecutableCopy(dir), "--config", dir / "cfg", "--out", dir / "out"});
        EXPECT_EQ(packed.exitCode, 1);
        EXPECT_THAT(packed.err, HasSubstr("the link config/linked leads"));
        EXPECT_FALSE(kolib::file::FileExists(dir / "out"));
    }
}

TEST(ToolPack, SettingsOfUnpackedOrBrokenFilesAndUsageErrors) {
    CTempDir dir;
    const std::string exe = ExecutableCopy(dir);
    const auto bare = RunTool({"settings", exe});
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_THAT(bare.err, HasSubstr("启动失败: 没有附加配置文件,请打包配置文件"));
    EXPECT_EQ(bare.out, "");

    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* text;
    };
    const Case cases[] = {
        {{}, 2, "usage: launcher-tool COMMAND"},
        {{"--help"}, 0, "pack "},
        {{"unknown"}, 2, "unknown command"},
        {{"pack", "--help"}, 0, "usage: launcher-tool pack"},
        {{"pack", "--exe", exe}, 2, "--exe, --config and --out are needed"},
        {{"pack", "--exe"}, 2, "needs a value"},
        {{"pack", "--bogus", "1"}, 2, "unknown option"},
        {{"pack", "--exe", exe, "--config", dir / "none", "--out", dir / "o"}, 1, "not a directory"},
        {{"pack", "--exe", dir / "none", "--config", dir.Path(), "--out", dir / "o"}, 1, "cannot read"},
        {{"settings"}, 2, "one packed executable is needed"},
        {{"settings", "--help"}, 0, "usage: launcher-tool settings"},
        {{"settings", dir / "none"}, 1, "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_THAT(result.out + result.err, HasSubstr(c.text));
    }
}
