/*
 * Covers the choice of the data directory and the windowless start-up that uses it. The directory
 * is tested in three stages: the path alone, the choice between candidates with a fake probe, and
 * the real creation on disk. The start-up tests pack an executable with its settings, run it
 * through RunWindowlessStartup and look at the returned state, the captured log, the message boxes
 * and the files left on disk. Obstacles are regular files placed where a folder is needed, which
 * gives the same error for every user.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/DataDirectory.h"
#include "app/Startup.h"
#include "base/file/FileHelpers.h"
#include "prepare/SuffixList.h"
#include "support/ScopedLogCapture.h"
#include "support/TestSupport.h"

using testing_support::CCapturingMessageBox;
using testing_support::CTempDir;

TEST(DataDirectory, BesideTheExecutableOrInHomeWhenOnTheDesktop) {
    CTempDir dir;
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(dir / "home/Desktop"));
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(dir / "games/op"));
    // The link gives the desktop a second path whose text differs from the real one.
    ASSERT_EQ(symlink((dir / "home/Desktop").c_str(), (dir / "desk-link").c_str()), 0);

    const std::string home = dir / "home";
    const std::string desktop = dir / "home/Desktop";
    // The result ends in a slash, so file names can be appended directly.
    EXPECT_EQ(app::DataDirectoryPath(dir / "games/op", desktop, home, "spid1"), dir / "games/op/spid1/");
    EXPECT_EQ(app::DataDirectoryPath(desktop, desktop, home, "spid1"), dir / "home/spid1/");
    EXPECT_EQ(app::DataDirectoryPath(desktop + "/", desktop, home, "s"), dir / "home/s/");
    // The link has to be resolved before the comparison. Comparing the text alone would put the
    // data folder on the desktop.
    EXPECT_EQ(app::DataDirectoryPath(dir / "desk-link", desktop, home, "s"), dir / "home/s/");
    // Case matters: "desktop" is not "Desktop", so this counts as an ordinary folder and the data
    // stays beside the program.
    EXPECT_EQ(app::DataDirectoryPath(dir / "home/desktop", desktop, home, "s"), dir / "home/desktop/s/");
}

// Which folder the data directory takes, for the folders that can be written and the XDG variable's
// value; a fake file system records what was tried.
TEST(DataDirectory, TheFirstWritablePlaceBesideTheProgramThenTheXdgDataFolder) {
    // One situation and its outcome. The tried list holds the candidates in the order they are
    // probed, and it ends with the chosen one if there is one.
    struct Case {
        const char* label;
        std::string executableDirectory;
        std::optional<std::string> xdgDataHome;
        std::vector<std::string> writable;
        std::string expected;  // empty: none
        std::vector<std::string> tried;
    };
    const std::string beside = "/opt/op/qnrt/";
    const std::string xdg = "/data/me/Prog/qnrt/";
    const std::string defaultXdg = "/home/me/.local/share/Prog/qnrt/";
    // In the first case both places are writable, which shows that the one beside the program wins
    // and the other is not even probed. A trailing slash on the desktop path makes no difference.
    // An unset, empty or relative XDG_DATA_HOME falls back to .local/share in the home directory.
    // The relative case lists its own folder as writable, so using it by mistake would show up in
    // the result.
    const Case cases[] = {
        {"beside the program, writable", "/opt/op", "/data/me", {beside, xdg}, beside, {beside}},
        {"beside the program, not writable", "/opt/op", "/data/me", {xdg}, xdg, {beside, xdg}},
        {"on the desktop: the home directory",
         "/home/me/Desktop",
         "/data/me",
         {"/home/me/qnrt/", xdg},
         "/home/me/qnrt/",
         {"/home/me/qnrt/"}},
        {"on the desktop, home not writable",
         "/home/me/Desktop/",
         "/data/me",
         {xdg},
         xdg,
         {"/home/me/qnrt/", xdg}},
        {"XDG_DATA_HOME unset", "/opt/op", std::nullopt, {defaultXdg}, defaultXdg, {beside, defaultXdg}},
        {"XDG_DATA_HOME empty", "/opt/op", "", {defaultXdg}, defaultXdg, {beside, defaultXdg}},
        {"XDG_DATA_HOME relative",
         "/opt/op",
         "data/me",
         {defaultXdg, "data/me/Prog/qnrt/"},
         defaultXdg,
         {beside, defaultXdg}},
        {"nothing writable", "/opt/op", "/data/me", {}, "", {beside, xdg}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        app::DataDirectoryPlace place;
        place.executableDirectory = c.executableDirectory;
        place.desktopDirectory = "/home/me/Desktop";
        place.homeDirectory = "/home/me";
        place.xdgDataHome = c.xdgDataHome;
        place.programName = "Prog";
        place.spid = "qnrt";
        std::vector<std::string> tried;
        // The probe answers like a system call's errno: 0 accepts the folder, and another value is
        // the reason it was refused.
        const app::DataDirectoryChoice choice = app::ChooseDataDirectory(place, [&](const std::string& path) {
            tried.push_back(path);
            return std::find(c.writable.begin(), c.writable.end(), path) != c.writable.end() ? 0 : EROFS;
        });
        EXPECT_EQ(choice.path, c.expected);
        EXPECT_EQ(tried, c.tried);
        // Each candidate tried before the chosen one was refused. With two tried and the second
        // chosen, one refusal is left; with nothing chosen, both are. The count is asserted first
        // because the loop below uses the same index for both lists.
        ASSERT_EQ(choice.refused.size(), c.tried.size() - (c.expected.empty() ? 0 : 1));
        for (size_t i = 0; i < choice.refused.size(); ++i) {
            EXPECT_EQ(choice.refused[i], std::make_pair(c.tried[i], EROFS));
        }
    }
}

// On the real file system: a folder beside the program that cannot be made (a file stands in its path,
// which stops root as well) gives way to the XDG folder, logged once with the reason; when neither can
// be made, nothing is chosen and the message names both folders with the system's reasons.
TEST(DataDirectory, PreparedWhereItCanBeWrittenAndLoggedOnce) {
    CTempDir dir;
    // A path that goes through this file fails with ENOTDIR, which the system words as "Not a
    // directory".
    testing_support::WriteFile(dir / "blocked", "a file, not a folder");
    app::DataDirectoryPlace place;
    place.executableDirectory = dir / "blocked/bin";
    place.homeDirectory = dir / "home";
    place.xdgDataHome = dir / "xdg";
    place.programName = "Prog";
    place.spid = "qnrt";
    std::vector<std::string> lines;
    app::DataDirectoryChoice choice;
    {
        testing_support::CScopedLogCapture log;
        // The call is wrapped in the capture so that lines holds only what this one preparation
        // logs.
        choice = app::PrepareDataDirectory(place);
        lines = log.Texts();
    }
    EXPECT_EQ(choice.path, dir / "xdg/Prog/qnrt/");
    EXPECT_TRUE(kolib::file::FileExists(dir / "xdg/Prog/qnrt"));
    // The folder and the reason have to stand in the same line, and exactly one line may have
    // both.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                                return line.find(dir / "blocked/bin/qnrt/") != std::string::npos &&
                                       line.find("Not a directory") != std::string::npos;
                            }),
              1);

    // Now the second candidate lies below the same file, so both places are refused.
    place.xdgDataHome = dir / "blocked/xdg";
    choice = app::PrepareDataDirectory(place);
    EXPECT_EQ(choice.path, "");
    // The message has one line per refused folder, in the order they were tried, with no newline
    // after the last.
    EXPECT_EQ(app::NoDataDirectoryMessage(choice), "The game's data folder cannot be written:\n" +
                                                       dir / "blocked/bin/qnrt/" + ": Not a directory\n" +
                                                       dir / "blocked/xdg/Prog/qnrt/: Not a directory");
}

TEST(Startup, WindowlessStepsInOrder) {
    CTempDir dir;
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(dir / "bin"));
    // The packed settings drive the checks at the end: spid names the data folder, and suffix
    // fills the suffix list.
    ASSERT_TRUE(testing_support::PackExecutable(
        dir / "bin/Launcher", testing_support::MinimalPackage(
                                  testing_support::MinimalSettings("spid=op9\nsuffix=png,swf\nfirstUrl=*"))));
    // Both leftovers lie beside the executable, where start-up has to look for them.
    testing_support::WriteFile(dir / "bin/Launcher_back_up.exe", "old build");
    testing_support::WriteFile(dir / "bin/Launcher_update.bat", "script");

    app::StartupEnvironment environment;
    environment.executablePath = dir / "bin/Launcher";
    // The game address is passed as an argument. The packaged firstUrl is just "*", and the
    // decision below must come out with this address.
    environment.arguments = {"Launcher", "http://game/"};
    environment.desktopDirectory = dir / "Desktop";
    environment.homeDirectory = dir.Path();

    CCapturingMessageBox box;
    config::LauncherConfig config;
    prepare::SuffixList suffixes;
    app::StartupState state;
    std::vector<std::string> startupLog;
    {
        testing_support::CScopedLogCapture log;
        state = app::RunWindowlessStartup(config, environment, suffixes);
        startupLog = log.Texts();
    }
    ASSERT_TRUE(state.ok);
    // The steps in their order: leftovers first, then the data directory, the front end last.
    const auto at = [&startupLog](const std::string& part) {
        for (size_t i = 0; i < startupLog.size(); ++i) {
            if (startupLog[i].find(part) != std::string::npos) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const int leftovers = at("removed update leftover");
    const int data = at("data directory: ");
    const int frontEnd = at("start-up: front end");
    // This check is needed because a missing line gives -1, which would also count as earlier than
    // the others. Together with the two comparisons below it proves that all three lines were
    // logged.
    EXPECT_GE(leftovers, 0);
    EXPECT_LT(leftovers, data);
    EXPECT_LT(data, frontEnd);
    EXPECT_TRUE(box.Messages().empty());
    EXPECT_FALSE(kolib::file::FileExists(dir / "bin/Launcher_back_up.exe"));
    EXPECT_FALSE(kolib::file::FileExists(dir / "bin/Launcher_update.bat"));
    EXPECT_EQ(suffixes.Text(), "png,swf");
    // The folder is named after spid and lies beside the executable, since bin is not the desktop.
    EXPECT_EQ(state.dataDirectory, dir / "bin/op9/");
    EXPECT_TRUE(kolib::file::FileExists(dir / "bin/op9"));
    // The picture is compared as bytes with the one that comes with the minimal package.
    EXPECT_EQ(std::string(state.launcherPicture.begin(), state.launcherPicture.end()),
              "\x89PNG picture bytes");
    EXPECT_EQ(state.decision.frontEnd, app::FrontEnd::kGameWindow);
    EXPECT_EQ(state.decision.gameAddress, "http://game/");
    EXPECT_TRUE(state.decision.startHidden);
}

// Without a data directory nothing of the game could be kept: start-up ends with one message naming
// the folders, before the front end is chosen.
TEST(Startup, NoWritableDataDirectoryEndsStartUpWithItsPath) {
    CTempDir dir;
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(dir / "bin"));
    // spid and initname together form the path in the XDG folder: Prog, then op9.
    ASSERT_TRUE(testing_support::PackExecutable(
        dir / "bin/Launcher",
        testing_support::MinimalPackage(testing_support::MinimalSettings("spid=op9\ninitname=Prog"))));
    // With a file at both candidates, neither folder can be made, so start-up has no place left to
    // try.
    testing_support::WriteFile(dir / "bin/op9", "a file where the data folder would go");
    testing_support::WriteFile(dir / "xdg", "a file where the XDG data folder would go");

    app::StartupEnvironment environment;
    environment.executablePath = dir / "bin/Launcher";
    environment.arguments = {"Launcher"};
    environment.homeDirectory = dir.Path();
    environment.xdgDataHome = dir / "xdg";
    CCapturingMessageBox box;
    config::LauncherConfig config;
    prepare::SuffixList suffixes;
    std::vector<std::string> startupLog;
    app::StartupState state;
    {
        testing_support::CScopedLogCapture log;
        state = app::RunWindowlessStartup(config, environment, suffixes);
        startupLog = log.Texts();
    }
    EXPECT_FALSE(state.ok);
    EXPECT_EQ(state.exitCode, 1);
    ASSERT_EQ(box.Messages().size(), 1u);
    // The captured box joins title and text with a bar. The text lists both folders with the
    // system's reason for each.
    EXPECT_EQ(box.Messages()[0], std::string("启动失败|") + "The game's data folder cannot be written:\n" +
                                     dir / "bin/op9/" + ": Not a directory\n" +
                                     dir / "xdg/Prog/op9/: Not a directory");
    // Start-up has to stop before it chooses a front end, so this line may not appear anywhere in
    // the log.
    for (const std::string& line : startupLog) {
        EXPECT_EQ(line.find("start-up: front end"), std::string::npos) << line;
    }
}

TEST(Startup, LeftoversGoEvenWhenThePackageIsRefused) {
    CTempDir dir;
    // The program is copied as it is, without going through PackExecutable, so it has no settings
    // or picture packed by this test.
    testing_support::WriteFile(dir / "Launcher", testing_support::ReadFile(FIXTURE_PROGRAM));
    testing_support::WriteFile(dir / "Launcher_update.bat", "script");
    // A package without the launcher picture ends start-up even though nothing would show it.
    CTempDir other;
    ASSERT_TRUE(testing_support::PackExecutable(
        other / "Launcher", {{"config/cg.txt", testing_support::MinimalSettings("firstUrl=http://g/")}}));

    // Both programs have to fail with exactly one message, although the reasons differ.
    for (const std::string& executable : {dir / "Launcher", other / "Launcher"}) {
        SCOPED_TRACE(executable);
        app::StartupEnvironment environment;
        environment.executablePath = executable;
        environment.arguments = {"Launcher"};
        CCapturingMessageBox box;
        config::LauncherConfig config;
        prepare::SuffixList suffixes;
        EXPECT_FALSE(app::RunWindowlessStartup(config, environment, suffixes).ok);
        EXPECT_EQ(box.Messages().size(), 1u);
    }
    // The script is gone although the run failed, so the clean-up does not depend on a usable
    // package.
    EXPECT_FALSE(kolib::file::FileExists(dir / "Launcher_update.bat"));
}
