/*
 * Checks how the program's name is chosen: a non-empty initname is taken unchanged, otherwise the
 * executable's file name is used without its directory and without the text from its last dot on,
 * so my.game.bin gives my.game.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/ProgramName.h"

namespace {

TEST(ProgramName, InitnameOrTheExecutablesNameWithoutItsLastSuffix) {
    struct Case {
        const char* initname;
        const char* executable;
        const char* name;
    };
    const Case cases[] = {
        {"", "/opt/g/Game.exe", "Game"},
        {"", "/opt/g/Launcher", "Launcher"},
        {"", "/opt/g/my.game.bin", "my.game"},
        {"", "Launcher.bin", "Launcher"},  // no directory part
        {"\xe6\xb8\xb8\xe6\x88\x8f", "/opt/g/Launcher", "\xe6\xb8\xb8\xe6\x88\x8f"},
        {"Named", "/opt/g/Other.exe", "Named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(config::ProgramName(c.initname, c.executable), c.name);
    }
}

}  // namespace
