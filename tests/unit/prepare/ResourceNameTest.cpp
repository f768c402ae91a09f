#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "base/file/FileHelpers.h"
#include "prepare/ResourceName.h"
#include "support/TestSupport.h"

TEST(ResourceName, OnlyRelativeNamesBelowTheCacheWithTheirQuerySentAsAQuery) {
    struct Case {
        std::string name;
        bool taken;
        std::string path;       // the cache file and dictionary entry
        std::string urlSuffix;  // after the resource base
    };
    const Case cases[] = {
        {"a.swf", true, "a.swf", "a.swf"},
        {"ui/panel/a.swf", true, "ui/panel/a.swf", "ui/panel/a.swf"},
        {"..a/b..c/x...y", true, "..a/b..c/x...y", "..a/b..c/x...y"},
        // A cache breaker goes to the server as a query; the file is the path's.
        {"pics/a.png?v=3", true, "pics/a.png", "pics/a.png?v=3"},
        {"a.png?v=1&w=a/b?c", true, "a.png", "a.png?v=1&w=a/b?c"},
        {"a.png?x y#z%zz%41", true, "a.png", "a.png?x%20y%23z%25zz%41"},
        {"a.png?", true, "a.png", "a.png?"},
        // Bytes a URL cannot carry are escaped; an escape the name carries stays one.
        {"my pic+1.png", true, "my pic+1.png", "my%20pic%2B1.png"},
        {"a%20b.png", true, "a%20b.png", "a%20b.png"},
        {"100%.png", true, "100%.png", "100%25.png"},
        {"\xc3\xa9t\xc3\xa9.png", true, "\xc3\xa9t\xc3\xa9.png", "%C3%A9t%C3%A9.png"},
        // Empty and "." components are dropped.
        {"a//b", true, "a/b", "a/b"},
        {"./a", true, "a", "a"},
        {"a/./b", true, "a/b", "a/b"},
        // Refused: what leaves the cache folder or the resource base, or names no file.
        {"", false, "", ""},
        {"/etc/passwd", false, "", ""},
        {"..", false, "", ""},
        {"../x", false, "", ""},
        {"a/../x", false, "", ""},
        {"a/..", false, "", ""},
        {"a/", false, "", ""},
        {".", false, "", ""},
        {"./", false, "", ""},
        {"?v=1", false, "", ""},
        {"a\\b", false, "", ""},
        {std::string("a\0b", 3), false, "", ""},
        {std::string("a?v=\0", 5), false, "", ""},
        {"a/%2e%2E/x", false, "", ""},
        {"%2E", false, "", ""},
        {"a%2Fb", false, "", ""},
        {"a%5cb", false, "", ""},
        {"a%00b", false, "", ""},
        {"../x?v=1", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = prepare::ParseResourceName(c.name);
        ASSERT_EQ(parsed.has_value(), c.taken);
        if (c.taken) {
            EXPECT_EQ(parsed->path, c.path);
            EXPECT_EQ(parsed->urlSuffix, c.urlSuffix);
        }
    }
}

TEST(ResourceName, DirectoriesInsideTheCache) {
    testing_support::CTempDir dir;
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(dir / "cache/sub"));
    ASSERT_EQ(symlink("/etc", (dir / "cache/escape").c_str()), 0);
    const std::string cache = dir / "cache";
    struct Case {
        std::string path;
        bool inside;
    };
    const Case cases[] = {
        {cache, true},
        {cache + "/", true},
        {cache + "/sub", true},
        {cache + "/./sub/new", true},
        {cache + "/sub/..", true},      // exists: resolved, it is the cache itself
        {cache + "/sub/../..", false},  // exists: resolved, it is outside
        {cache + "/none/../x", false},  // does not exist: a ".." is refused
        {cache + "/escape", false},     // a link that leads out
        {cache + "x", false},           // a sibling that shares the prefix
        {dir.Path(), false},
        {"/tmp", false},
        {"relative/path", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(prepare::IsInsideDirectory(c.path, cache), c.inside);
    }
}
