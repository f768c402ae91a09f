#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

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
    ASSERT_EQ(symlink((dir / "home/Desktop").c_str(), (dir / "desk-link").c_str()), 0);

    const std::string home = dir / "home";
    const std::string desktop = dir / "home/Desktop";
    EXPECT_EQ(app::DataDirectoryPath(dir / "games/op", desktop, home, "spid1"), dir / "games/op/spid1/");
    EXPECT_EQ(app::DataDirectoryPath(desktop, desktop, home, "spid1"), dir / "home/spid1/");
    EXPECT_EQ(app::DataDirectoryPath(desktop + "/", desktop, home, "s"), dir / "home/s/");
    EXPECT_EQ(app::DataDirectoryPath(dir / "desk-link", desktop, home, "s"), dir / "home/s/");
    EXPECT_EQ(app::DataDirectoryPath(dir / "home/desktop", desktop, home, "s"), dir / "home/desktop/s/");

    const std::string made = app::PrepareDataDirectory(dir / "games/op", desktop, home, "qnrt_vex");
    EXPECT_EQ(made, dir / "games/op/qnrt_vex/");
    EXPECT_TRUE(kolib::file::FileExists(made));
}

TEST(Startup, WindowlessStepsInOrder) {
    CTempDir dir;
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(dir / "bin"));
    ASSERT_TRUE(testing_support::PackExecutable(
        dir / "bin/Launcher", testing_support::MinimalPackage(
                                  testing_support::MinimalSettings("spid=op9\nsuffix=png,swf\nfirstUrl=*"))));
    testing_support::WriteFile(dir / "bin/Launcher_back_up.exe", "old build");
    testing_support::WriteFile(dir / "bin/Launcher_update.bat", "script");

    app::StartupEnvironment environment;
    environment.executablePath = dir / "bin/Launcher";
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
    EXPECT_GE(leftovers, 0);
    EXPECT_LT(leftovers, data);
    EXPECT_LT(data, frontEnd);
    EXPECT_TRUE(box.Messages().empty());
    EXPECT_FALSE(kolib::file::FileExists(dir / "bin/Launcher_back_up.exe"));
    EXPECT_FALSE(kolib::file::FileExists(dir / "bin/Launcher_update.bat"));
    EXPECT_EQ(suffixes.Text(), "png,swf");
    EXPECT_EQ(state.dataDirectory, dir / "bin/op9/");
    EXPECT_TRUE(kolib::file::FileExists(dir / "bin/op9"));
    EXPECT_EQ(std::string(state.launcherPicture.begin(), state.launcherPicture.end()),
              "\x89PNG picture bytes");
    EXPECT_EQ(state.decision.frontEnd, app::FrontEnd::kGameWindow);
    EXPECT_EQ(state.decision.gameAddress, "http://game/");
    EXPECT_TRUE(state.decision.startHidden);
}

TEST(Startup, LeftoversGoEvenWhenThePackageIsRefused) {
    CTempDir dir;
    testing_support::WriteFile(dir / "Launcher", testing_support::ReadFile(FIXTURE_PROGRAM));
    testing_support::WriteFile(dir / "Launcher_update.bat", "script");
    // A package without the launcher picture ends start-up even though nothing would show it.
    CTempDir other;
    ASSERT_TRUE(testing_support::PackExecutable(
        other / "Launcher", {{"config/cg.txt", testing_support::MinimalSettings("firstUrl=http://g/")}}));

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
    EXPECT_FALSE(kolib::file::FileExists(dir / "Launcher_update.bat"));
}
