/*
 * Covers starting the game at login and the wording of the questions it asks. Autostart consists
 * of two files: a desktop entry in the user's autostart folder, and a mirror in config.ini that
 * records the state and is what gets read back. ToggleAutostart takes the current state, changes
 * both files and returns the new state. The tests go from paths and file text, through reading the
 * mirror, to toggling with real files in a temporary folder.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "windows/GameAutostart.h"
#include "windows/GameQuestions.h"

namespace {

using testing_support::CTempDir;
using testing_support::ReadFile;
using testing_support::WriteFile;
using namespace windows;

TEST(GameAutostart, EntryLiesInTheAutostartFolderUnderTheProgramName) {
    // The first argument counts only as an absolute path. Null, empty and relative values fall
    // back to .config in the home folder, and a trailing slash there is not doubled.
    EXPECT_EQ(ConfigHomeDirectory(nullptr, "/home/ann"), "/home/ann/.config");
    EXPECT_EQ(ConfigHomeDirectory("", "/home/ann/"), "/home/ann/.config");
    EXPECT_EQ(ConfigHomeDirectory("relative/cfg", "/home/ann"), "/home/ann/.config");
    EXPECT_EQ(ConfigHomeDirectory("/tmp/cfg", "/home/ann"), "/tmp/cfg");
    EXPECT_EQ(AutostartEntryPath("/home/ann/.config", "/opt/game/Launcher"),
              "/home/ann/.config/autostart/Launcher.desktop");
    // Only the last extension goes, so my.game.bin becomes my.game, and the dot in the folder name
    // game.d plays no part.
    EXPECT_EQ(AutostartEntryPath("/tmp/cfg/", "/opt/game.d/my.game.bin"),
              "/tmp/cfg/autostart/my.game.desktop");
}

TEST(GameAutostart, ExecQuotesThePathAndPassesAutorun) {
    struct Case {
        const char* path;
        const char* exec;
    };
    // A path with special characters is escaped twice. Inside the quotes a quote or dollar gets a
    // backslash, and that backslash is doubled because the value is itself an escaped string: a\"b
    // in the argument stands as a\\\"b before the file's own unescaping would be wrong to expect
    // here; the file holds two backslashes and then the quote. A percent is doubled, since a
    // single one starts a field code.
    const Case cases[] = {
        {"/opt/game/Launcher", "Exec=/opt/game/Launcher /autorun\n"},
        {"/home/ann/My Games/Launcher", "Exec=\"/home/ann/My Games/Launcher\" /autorun\n"},
        // A quote, a dollar and a percent cannot break out of the argument or expand.
        {"/tmp/a\"b$c%d", "Exec=\"/tmp/a\\\\\"b\\\\$c%%d\" /autorun\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string text = AutostartEntryText(c.path);
        // Searching backwards from position 0 can match only at the start, so this requires the
        // group header to come first.
        EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
        EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
        EXPECT_NE(text.find(c.exec), std::string::npos) << text;
    }
    // The name is a string value: its backslash is escaped.
    EXPECT_NE(AutostartEntryText("/opt/La\\un.x").find("Name=La\\\\un\n"), std::string::npos);
}

TEST(GameAutostart, MirrorLiesBesideTheProgramOrInTheHomeForTheDesktop) {
    struct Case {
        const char* executableDirectory;
        const char* desktop;
        const char* mirror;
    };
    // The mirror moves to the home folder only when the program's folder is the desktop itself.
    // Trailing slashes on either side are ignored, a folder below the desktop does not count, and
    // an empty desktop path matches nothing.
    const Case cases[] = {
        {"/opt/game", "/home/ann/Desktop", "/opt/game/config.ini"},
        {"/home/ann/Desktop", "/home/ann/Desktop", "/home/ann/config.ini"},
        {"/home/ann/Desktop/", "/home/ann/Desktop", "/home/ann/config.ini"},
        {"/home/ann/Desktop", "/home/ann/Desktop//", "/home/ann/config.ini"},
        {"/home/ann/desktop", "/home/ann/Desktop", "/home/ann/desktop/config.ini"},  // case counts
        {"/home/ann/Desktop/games", "/home/ann/Desktop", "/home/ann/Desktop/games/config.ini"},
        {"/opt/game", "", "/opt/game/config.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executableDirectory);
        EXPECT_EQ(AutostartMirrorPath(c.executableDirectory, c.desktop, "/home/ann"), c.mirror);
    }
}

TEST(GameAutostart, StateIsReadFromTheMirror) {
    CTempDir dir;
    const std::string mirror = dir / "config.ini";
    struct Case {
        const char* text;
        bool on;
    };
    // On means a number above zero: 1 and 2 are on, while 0, -1 and an empty value are off. 0x10
    // is off too, as its decimal digits end at the x and leave 0. Section and key match in any
    // letter case, and spaces or a comment around the number do no harm.
    const Case cases[] = {
        {"[Setup]\nAutoBoot=1\n", true},       {"[Setup]\nAutoBoot=0\n", false},
        {"[setup]\nautoboot=2\n", true},       {"[Setup]\nAutoBoot=0x10\n", false},
        {"[Setup]\nAutoBoot= 1 ; on\n", true}, {"[Setup]\nAutoBoot=-1\n", false},
        {"[Other]\nAutoBoot=1\n", false},      {"[Setup]\nAutoBoot=\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteFile(mirror, c.text));
        EXPECT_EQ(ReadAutostartMirror(mirror), c.on);
    }
    // A missing mirror simply reads as off.
    EXPECT_FALSE(ReadAutostartMirror(dir / "missing.ini"));
}

TEST(GameAutostart, TogglingWritesTheEntryAndTheMirrorTogether) {
    CTempDir dir;
    AutostartFiles files;
    // The cfg folder does not exist yet, while the mirror already holds a foreign section that
    // must survive the writes.
    files.entryPath = AutostartEntryPath(dir / "cfg", "/opt/My Game/Launcher");
    files.mirrorPath = dir / "config.ini";
    files.executablePath = "/opt/My Game/Launcher";
    ASSERT_TRUE(WriteFile(files.mirrorPath, "[Keep]\nvalue=x\n"));

    // Off → on: the folder is made and the entry written.
    EXPECT_TRUE(ToggleAutostart(false, files));
    // The whole text is compared, so a changed line order or an extra line fails here as well.
    EXPECT_EQ(ReadFile(files.entryPath),
              "[Desktop Entry]\nType=Application\nName=Launcher\nExec=\"/opt/My Game/Launcher\" /autorun\n"
              "Terminal=false\n");
    EXPECT_TRUE(ReadAutostartMirror(files.mirrorPath));
    EXPECT_NE(ReadFile(files.mirrorPath).find("value"), std::string::npos);  // other content kept

    // On → off: the entry goes, the mirror says 0.
    EXPECT_FALSE(ToggleAutostart(true, files));
    EXPECT_FALSE(testing_support::ReadFile(files.entryPath).size() > 0);
    EXPECT_FALSE(ReadAutostartMirror(files.mirrorPath));
    // Switching off keeps the key and stores the off value instead of deleting the line.
    EXPECT_NE(ReadFile(files.mirrorPath).find("AutoBoot"), std::string::npos);

    // Off again from off (nothing to remove) still flips and writes the mirror.
    EXPECT_FALSE(ToggleAutostart(true, files));
    // The direction comes from the argument, not from the files: true was passed although the
    // mirror already said off.
    EXPECT_FALSE(ReadAutostartMirror(files.mirrorPath));
}

TEST(GameAutostart, AFailedWriteStillFlipsTheState) {
    CTempDir dir;
    AutostartFiles files;
    files.entryPath = dir / "not-a-folder/autostart/Launcher.desktop";
    files.mirrorPath = dir / "not-a-folder/config.ini";
    files.executablePath = "/opt/game/Launcher";
    // A plain file stands where both paths need a folder, so neither the entry nor the mirror can
    // be written.
    ASSERT_TRUE(WriteFile(dir / "not-a-folder", "a file"));
    // The result is the flipped state and not a success flag, so a caller cannot learn from it
    // that writing failed.
    EXPECT_TRUE(ToggleAutostart(false, files));
    EXPECT_FALSE(ToggleAutostart(true, files));
}

TEST(GameQuestions, CloseAndRestartUseTheConfirmationCaption) {
    config::Settings settings;
    settings.closeMsg = "Quit?";
    settings.clearFlashMsg = "Clean?";
    settings.clearFlashTitle = "Cache";
    struct Case {
        const char* initname;
        GameQuestion question;
        const char* text;
        const char* caption;
    };
    // An empty initname falls back to the program's file name without its last extension. Cache
    // cleaning brings its own title, which wins even where initname is set.
    const Case cases[] = {
        {"", GameQuestion::kClose, "Quit?", "my.game"},  // two dots: everything before the last one
        {"", GameQuestion::kRestart, "Quit?", "my.game"},
        {"Dragon", GameQuestion::kClose, "Quit?", "Dragon"},
        {"Dragon", GameQuestion::kCacheCleaning, "Clean?", "Cache"},
        // The package has no text for a crash: the client's own question, under the same caption.
        {"Dragon", GameQuestion::kRestartAfterCrash,
         "The game stopped unexpectedly again, soon after it was started again.\nRestart the game?",
         "Dragon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initname);
        // The rows share one settings object, and only this field changes between them.
        settings.initname = c.initname;
        const QuestionText q = GameQuestionText(c.question, settings, "/opt/game.d/my.game.exe");
        EXPECT_EQ(q.text, c.text);
        EXPECT_EQ(q.caption, c.caption);
    }
}

}  // namespace
