#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "app/DesktopShortcut.h"
#include "base/file/FileHelpers.h"
#include "platform/sys/DesktopEntry.h"
#include "support/TestSupport.h"

using testing_support::CTempDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

TEST(DesktopShortcut, ExecQuoting) {
    struct Case {
        std::string path;
        std::string exec;
    };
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
        EXPECT_EQ(platform::sys::DesktopExecValue(c.path), c.exec);
        EXPECT_EQ(platform::sys::DesktopExecTarget(c.exec), c.path);
    }
    EXPECT_EQ(platform::sys::DesktopExecTarget("/usr/bin/foo --bar %U"), "/usr/bin/foo");
}

TEST(DesktopShortcut, MadeOnceReplacedWhenItPointsElsewhereNeverFromTheDesktop) {
    CTempDir dir;
    const std::string desktop = dir / "Desktop";
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(desktop));
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(dir / "my games"));
    const std::string program = dir / "my games/Launcher";

    app::EnsureDesktopShortcut(program, desktop, "");
    const std::string link = desktop + "/Launcher.desktop";
    ASSERT_TRUE(kolib::file::FileExists(link));
    EXPECT_THAT(ReadFile(link), ::testing::HasSubstr("Exec=\"" + program + "\"\n"));
    struct stat status {};
    stat(link.c_str(), &status);
    EXPECT_TRUE(status.st_mode & S_IXUSR);
    // The desktop's own tools agree on what it starts.
    EXPECT_TRUE(app::ShortcutExists(program, desktop));

    // A launcher under another name already starts the program: none is added.
    ASSERT_EQ(std::rename(link.c_str(), (desktop + "/Renamed.desktop").c_str()), 0);
    app::EnsureDesktopShortcut(program, desktop, "");
    EXPECT_FALSE(kolib::file::FileExists(link));

    // A launcher of the program's name that starts something else is replaced.
    ASSERT_EQ(unlink((desktop + "/Renamed.desktop").c_str()), 0);
    WriteFile(link, "[Desktop Entry]\nType=Application\nName=Launcher\nExec=/usr/bin/other\n");
    app::EnsureDesktopShortcut(program, desktop, "");
    EXPECT_TRUE(app::ShortcutExists(program, desktop));

    // A Chinese program name names the file.
    app::EnsureDesktopShortcut(dir / "my games/Other", desktop, "\xe6\xb8\xb8\xe6\x88\x8f");
    EXPECT_TRUE(kolib::file::FileExists(desktop + "/\xe6\xb8\xb8\xe6\x88\x8f.desktop"));

    // Run from the desktop folder itself: nothing is made.
    app::EnsureDesktopShortcut(desktop + "/Launcher2", desktop, "FromDesk");
    EXPECT_FALSE(kolib::file::FileExists(desktop + "/FromDesk.desktop"));
}
