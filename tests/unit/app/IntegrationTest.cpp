/*
 * Runs the desktop shortcut and browser emulation code against real files in temporary folders.
 * The shortcut test is one sequence on a single desktop folder, in which each step starts from the
 * launcher files the step before left there. The emulation tests read the level back from the key
 * store, and the last one goes through the whole windowless start-up to see how a failed write
 * ends it. Message boxes are captured, so their text can be compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "app/BrowserEmulation.h"
#include "app/DesktopShortcut.h"
#include "app/FileHelpers.h"
#include "app/Startup.h"
#include "support/TestSupport.h"

using ::testing::ElementsAre;
using testing_support::CCapturingMessageBox;
using testing_support::CTempDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

TEST(DesktopShortcut, ProgramNameAndExecQuoting) {
    EXPECT_EQ(app::ProgramName("", "/opt/g/Game.exe"), "Game");
    EXPECT_EQ(app::ProgramName("", "/opt/g/Launcher"), "Launcher");
    // Only the last extension is cut off, so "my.game.bin" keeps its first dot.
    EXPECT_EQ(app::ProgramName("", "/opt/g/my.game.bin"), "my.game");
    EXPECT_EQ(app::ProgramName("\xe6\xb8\xb8\xe6\x88\x8f", "/opt/g/Launcher"), "\xe6\xb8\xb8\xe6\x88\x8f");

    struct Case {
        std::string path;
        std::string exec;
    };
    // The expected values are the text as it stands in the desktop file, where two layers of
    // escaping apply. A quote or dollar sign gets a backslash for the quoting, and that backslash
    // is doubled for the file, so a"b becomes a\\"b. A backslash in the path ends up as four. A
    // percent sign is doubled because a single one starts a field code, and that alone needs no
    // quotes.
    const Case cases[] = {
        {"/opt/game/Launcher", "/opt/game/Launcher"},
        {"/opt/my game/Launcher", "\"/opt/my game/Launcher\""},
        {"/opt/a\"b/L", "\"/opt/a\\\\\"b/L\""},
        {"/opt/$HOME/L", "\"/opt/\\\\$HOME/L\""},
        {"/opt/100%/L", "/opt/100%%/L"},
        {"/opt/back\\slash/L", "\"/opt/back\\\\\\\\slash/L\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(app::DesktopExecValue(c.path), c.exec);
        // Reading the value back must undo both layers, or an existing launcher would not be
        // recognised as starting this program.
        EXPECT_EQ(app::DesktopExecTarget(c.exec), c.path);
    }
    EXPECT_EQ(app::DesktopExecTarget("/usr/bin/foo --bar %U"), "/usr/bin/foo");
}

TEST(DesktopShortcut, MadeOnceReplacedWhenItPointsElsewhereNeverFromTheDesktop) {
    CTempDir dir;
    const std::string desktop = dir / "Desktop";
    ASSERT_TRUE(app::CreateDirectoryTree(desktop));
    ASSERT_TRUE(app::CreateDirectoryTree(dir / "my games"));
    const std::string program = dir / "my games/Launcher";

    app::EnsureDesktopShortcut(program, desktop, "");
    const std::string link = desktop + "/Launcher.desktop";
    ASSERT_TRUE(app::FileExists(link));
    // The space in "my games" forces the quoted form of the value.
    EXPECT_THAT(ReadFile(link), ::testing::HasSubstr("Exec=\"" + program + "\"\n"));
    struct stat status {};
    stat(link.c_str(), &status);
    EXPECT_TRUE(status.st_mode & S_IXUSR);
    // The desktop's own tools agree on what it starts.
    EXPECT_TRUE(app::ShortcutExists(program, desktop));

    // A launcher under another name already starts the program: none is added.
    ASSERT_EQ(std::rename(link.c_str(), (desktop + "/Renamed.desktop").c_str()), 0);
    // The match goes by what a launcher starts and not by its file name, so Renamed.desktop is
    // enough.
    app::EnsureDesktopShortcut(program, desktop, "");
    EXPECT_FALSE(app::FileExists(link));

    // A launcher of the program's name that starts something else is replaced.
    ASSERT_EQ(unlink((desktop + "/Renamed.desktop").c_str()), 0);
    WriteFile(link, "[Desktop Entry]\nType=Application\nName=Launcher\nExec=/usr/bin/other\n");
    app::EnsureDesktopShortcut(program, desktop, "");
    EXPECT_TRUE(app::ShortcutExists(program, desktop));

    // A Chinese program name names the file.
    app::EnsureDesktopShortcut(dir / "my games/Other", desktop, "\xe6\xb8\xb8\xe6\x88\x8f");
    EXPECT_TRUE(app::FileExists(desktop + "/\xe6\xb8\xb8\xe6\x88\x8f.desktop"));

    // Run from the desktop folder itself: nothing is made.
    app::EnsureDesktopShortcut(desktop + "/Launcher2", desktop, "FromDesk");
    EXPECT_FALSE(app::FileExists(desktop + "/FromDesk.desktop"));
}

TEST(BrowserEmulation, LevelsFromTheEngineVersion) {
    struct Case {
        std::optional<std::string> version;
        unsigned long level;  // 0: nothing written
        std::vector<std::string> messages;
    };
    // The major version picks the level: 8.0.7601 gives 8000, while 11.0.9600 gives 10001.
    // Versions below 8 and text that is no version write nothing and stay silent. Only a missing
    // version brings up the message.
    const Case cases[] = {
        {"8.0.7601", 8000, {}}, {"9.0", 9000, {}},
        {"10.0", 10000, {}},    {"11.0.9600", 10001, {}},
        {"2.50.6", 0, {}},      {"7.0", 0, {}},
        {"garbage", 0, {}},     {std::nullopt, 0, {"Error|无法判断IE版本信息"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.value_or("(unknown)"));
        CTempDir dir;
        // Each case has a store of its own, so a level written by an earlier case cannot be read
        // here.
        platform::sys::CKeyStore store(dir / "cfg/launcher/keystore.ini");
        CCapturingMessageBox box;
        EXPECT_TRUE(app::ApplyBrowserEmulation(store, "Game.exe", c.version));
        EXPECT_EQ(box.Messages(), c.messages);
        // Stays 0 when the store has no entry, which is what the cases with level 0 compare with.
        unsigned long level = 0;
        const bool written = store.GetNumber(
            std::string(app::kFeatureControlKey) + app::kBrowserEmulationFeature, "Game.exe", level);
        EXPECT_EQ(written, c.level != 0);
        EXPECT_EQ(level, c.level);
    }
}

TEST(BrowserEmulation, UnwritableStoreEndsStartUpWithMinusOne) {
    CTempDir dir;
    // With a regular file in the path, the store's folder cannot be created, even by root.
    WriteFile(dir / "blocker", "a file where the store's folder should be");
    ASSERT_TRUE(testing_support::PackExecutable(
        dir / "Launcher", testing_support::MinimalPackage(testing_support::MinimalSettings("BoRegedit=1"))));
    app::StartupEnvironment environment;
    environment.executablePath = dir / "Launcher";
    environment.arguments = {"Launcher"};
    environment.keyStorePath = dir / "blocker/launcher/keystore.ini";
    environment.browserVersion = "11.0";
    CCapturingMessageBox box;
    app::LauncherConfig config;
    const app::StartupState state = app::RunWindowlessStartup(config, environment);
    EXPECT_FALSE(state.ok);
    EXPECT_EQ(state.exitCode, -1);
    EXPECT_THAT(box.Messages(), ElementsAre("Error|Failed to open registry!"));
}
