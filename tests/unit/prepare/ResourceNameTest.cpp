#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "base/file/FileHelpers.h"
#include "prepare/ResourceName.h"
#include "support/TestSupport.h"

TEST(ResourceName, OnlyRelativeNamesBelowTheCache) {
    struct Case {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"a.swf", true},          {"ui/panel/a.swf", true},
        {"..a/b..c/x...y", true}, {"", false},
        {"/etc/passwd", false},   {"..", false},
        {"../x", false},          {"a/../x", false},
        {"a/..", false},          {"./a", false},
        {"a//b", false},          {"a/", false},
        {"a\\b", false},          {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prepare::IsSafeResourceName(c.name), c.safe);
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
