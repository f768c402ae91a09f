/*
 * Checks the desktop launcher files: how a program path is written into the Exec key and read
 * back, when EnsureDesktopShortcut makes or replaces a launcher, and which files ShortcutExists
 * accepts as starting the program. The tests work on real files in temporary directories, with a
 * folder there standing in for the desktop. ShortcutExists also serves as the check on what
 * EnsureDesktopShortcut wrote.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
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
    // A space only needs quotes. A quote or dollar sign gets a backslash from the quoting, which
    // the string escaping of desktop entries doubles, so two stand in the file; a backslash in the
    // path ends up as four. A percent sign is doubled because a single one starts a field code,
    // and needs no quotes.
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
        // Reading the value back must give the original path for every row, so both directions
        // have to change together.
        EXPECT_EQ(platform::sys::DesktopExecTarget(c.exec), c.path);
    }
    // Arguments and field codes after the program are not part of the target.
    EXPECT_EQ(platform::sys::DesktopExecTarget("/usr/bin/foo --bar %U"), "/usr/bin/foo");
}

TEST(DesktopShortcut, MadeOnceReplacedWhenItPointsElsewhereNeverFromTheDesktop) {
    CTempDir dir;
    const std::string desktop = dir / "Desktop";
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(desktop));
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(dir / "my games"));
    const std::string program = dir / "my games/Launcher";

    // With an empty name the file is called after the program, here Launcher.desktop.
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
    // The renamed file still has the matching Exec, so the search must go by content and not by
    // file name.
    app::EnsureDesktopShortcut(program, desktop, "");
    EXPECT_FALSE(kolib::file::FileExists(link));

    // A launcher of the program's name that starts something else is replaced.
    ASSERT_EQ(unlink((desktop + "/Renamed.desktop").c_str()), 0);
    // The renamed launcher had to go first, or it would satisfy the check below without any
    // replacement.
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

TEST(DesktopShortcut, ExecIsReadFromTheFirstKibibytesOfRegularFilesOnly) {
    const std::string program = "/opt/game/Launcher";
    struct Case {
        const char* label;
        std::function<void(const std::string& file)> make;
        bool found;
    };
    // Each row makes one game.desktop. Opening a FIFO for reading would block without a writer,
    // and /dev/zero never ends, so a reader that accepted them would hang or read on instead of
    // answering false.
    const Case cases[] = {
        {"plain", [&](const std::string& f) { WriteFile(f, "[Desktop Entry]\nExec=" + program + "\n"); },
         true},
        {"blanks around the equals sign",
         [&](const std::string& f) {
             // Blanks around the equals sign, the %U argument and the carriage return must all be
             // ignored when the path is compared.
             WriteFile(f, "[Desktop Entry]\nName=x\nExec = " + program + " %U\r\n");
         },
         true},
        {"Exec of another group",
         [&](const std::string& f) { WriteFile(f, "[Desktop Action x]\nExec=" + program + "\n"); }, false},
        {"a localised key is another key",
         [&](const std::string& f) { WriteFile(f, "[Desktop Entry]\nExecX=" + program + "\n"); }, false},
        {"Exec beyond the first 8 KiB",
         [&](const std::string& f) {
             // Exec starts at offset 9025 here: 16 bytes of group line, 8 of "Comment=", 9000 of
             // filler and a line break, which is past 8192.
             WriteFile(f, "[Desktop Entry]\nComment=" + std::string(9000, 'c') + "\nExec=" + program + "\n");
         },
         false},
        {"a FIFO is not waited on", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
         false},
        {"a link to an endless device is not read",
         [](const std::string& f) { ASSERT_EQ(symlink("/dev/zero", f.c_str()), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A desktop of its own for each row, so no earlier file can be the one found.
        CTempDir desktop;
        c.make(desktop / "game.desktop");
        EXPECT_EQ(app::ShortcutExists(program, desktop.Path()), c.found);
    }
}

TEST(DesktopShortcut, ALinkInTheLaunchersPlaceIsReplacedNotWrittenThrough) {
    CTempDir dir;
    const std::string desktop = dir / "Desktop";
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(desktop));
    WriteFile(dir / "notes.txt", "keep me");
    // The narrow mode reveals a chmod that went through the link, just as the text reveals a
    // write.
    ASSERT_EQ(chmod((dir / "notes.txt").c_str(), 0600), 0);
    ASSERT_EQ(symlink((dir / "notes.txt").c_str(), (desktop + "/Launcher.desktop").c_str()), 0);

    app::EnsureDesktopShortcut(dir / "games/Launcher", desktop, "");
    EXPECT_EQ(ReadFile(dir / "notes.txt"), "keep me");
    struct stat status {};
    ASSERT_EQ(stat((dir / "notes.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // lstat looks at the entry itself; stat would follow a remaining link and report notes.txt as
    // a regular file.
    ASSERT_EQ(lstat((desktop + "/Launcher.desktop").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_TRUE(status.st_mode & S_IXUSR);
    EXPECT_TRUE(app::ShortcutExists(dir / "games/Launcher", desktop));
    // No partly written file may stay on the desktop beside the launcher.
    EXPECT_FALSE(kolib::file::FileExists(desktop + "/Launcher.desktop.partial"));
}
