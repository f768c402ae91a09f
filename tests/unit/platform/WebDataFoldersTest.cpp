/*
 * Checks how a program's name and the XDG variables become the data and cache folders for web
 * content. The table passes the variables as plain arguments, null standing for unset, so the real
 * environment plays no part. It covers the defaults below the home folder and names that could not
 * serve as a single folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/WebDataFolders.h"

namespace {

TEST(WebDataFolders, XdgFoldersNamedAfterTheProgram) {
    struct Case {
        const char* program;
        const char* dataHome;
        const char* cacheHome;
        const char* data;
        const char* cache;
    };
    // Slashes in the name become underscores, so a/../../b gives the one folder a_.._.._b. An
    // empty name, "." and ".." would not name a folder of their own and become launcher.
    const Case cases[] = {
        {"Game", "/x/data", "/x/cache", "/x/data/Game", "/x/cache/Game"},
        {"Game", "/x/data/", "/x/cache//", "/x/data/Game", "/x/cache/Game"},
        // Unset or relative values are invalid under the XDG rules: the defaults below the home.
        {"Game", nullptr, nullptr, "/home/p/.local/share/Game", "/home/p/.cache/Game"},
        {"Game", "", "rel/cache", "/home/p/.local/share/Game", "/home/p/.cache/Game"},
        // The operator's name stays one folder below the XDG folders.
        {"a/../../b", "/x/data", "/x/cache", "/x/data/a_.._.._b", "/x/cache/a_.._.._b"},
        {"..", "/x/data", "/x/cache", "/x/data/launcher", "/x/cache/launcher"},
        {".", "/x/data", "/x/cache", "/x/data/launcher", "/x/cache/launcher"},
        {"", "/x/data", "/x/cache", "/x/data/launcher", "/x/cache/launcher"},
        {"\xe6\xb8\xb8\xe6\x88\x8f", "/x/d", "/x/c", "/x/d/\xe6\xb8\xb8\xe6\x88\x8f",
         "/x/c/\xe6\xb8\xb8\xe6\x88\x8f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // The home folder ends in a slash here, yet the defaults must come out as
        // /home/p/.local/share without a doubled one.
        const platform::sys::WebDataFolders folders =
            platform::sys::WebDataFoldersFor(c.program, c.dataHome, c.cacheHome, "/home/p/");
        EXPECT_EQ(folders.data, c.data);
        EXPECT_EQ(folders.cache, c.cache);
    }
}

TEST(WebDataFolders, TwoProgramsNeverShareAFolder) {
    const auto first = platform::sys::WebDataFoldersFor("GameA", "/d", "/c", "/h");
    const auto second = platform::sys::WebDataFoldersFor("GameB", "/d", "/c", "/h");
    EXPECT_NE(first.data, second.data);
    EXPECT_NE(first.cache, second.cache);
    // The length is given because a plain C string would end at the NUL; the NUL is dropped and
    // the text after it kept.
    EXPECT_EQ(platform::sys::FolderNameOf(std::string("a\0b", 3), "x"), "ab");
}

}  // namespace
