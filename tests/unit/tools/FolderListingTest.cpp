#include "FolderListing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/TestSupport.h"

namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;
using testing_support::CTempDir;

// Each case builds the folder "in" (and whatever lies outside it) in a fresh directory.
TEST(FolderListing, FollowsLinksOnlyWhileTheyStayInsideTheFolder) {
    struct Case {
        const char* label;
        std::function<void(const CTempDir&)> build;
        bool ok;
        std::vector<std::string> names;  // when ok
        const char* message;             // error when refused, else a skipped line ("" for none)
    };
    auto link = [](const std::string& target, const std::string& path) {
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
    };
    const Case cases[] = {
        {"plain files",
         [](const CTempDir& d) {
             testing_support::WriteTree(d / "in", {{"a.txt", "a"}, {"sub/b.png", "b"}});
         },
         true,
         {"a.txt", "sub/b.png"},
         ""},
        {"links that stay inside are followed under their own names",
         [&](const CTempDir& d) {
             testing_support::WriteTree(d / "in", {{"sub/b.png", "b"}, {"other/c.txt", "c"}});
             link("sub/b.png", d / "in/copy.png");
             link("../other", d / "in/sub/alias");
         },
         true,
         {"copy.png", "other/c.txt", "sub/alias/c.txt", "sub/b.png"},
         ""},
        {"a file link out of the folder",
         [&](const CTempDir& d) {
             testing_support::WriteTree(d.Path(), {{"in/a.txt", "a"}, {"secret", "s"}});
             link(d / "secret", d / "in/shadow");
         },
         false,
         {},
         "the link shadow leads outside the folder"},
        {"a folder link out of the folder, by a relative path",
         [&](const CTempDir& d) {
             testing_support::WriteTree(d.Path(), {{"in/a.txt", "a"}, {"etc/passwd", "p"}});
             link("../etc", d / "in/sub");
         },
         false,
         {},
         "leads outside the folder"},
        {"a link loop to the folder itself",
         [&](const CTempDir& d) {
             testing_support::WriteTree(d / "in", {{"deep/a.txt", "a"}});
             link("..", d / "in/deep/up");
         },
         false,
         {},
         "the link deep/up leads back to a folder that holds it"},
        {"a broken link is left out",
         [&](const CTempDir& d) {
             testing_support::WriteTree(d / "in", {{"a.txt", "a"}});
             link("missing", d / "in/gone");
         },
         true,
         {"a.txt"},
         "gone: broken link"},
        {"a FIFO is left out, never opened",
         [](const CTempDir& d) {
             testing_support::WriteTree(d / "in", {{"a.txt", "a"}});
             ASSERT_EQ(mkfifo((d / "in/pipe").c_str(), 0600), 0);
         },
         true,
         {"a.txt"},
         "pipe: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CTempDir dir;
        c.build(dir);
        std::vector<tools::PackageFile> files;
        std::vector<std::string> skipped;
        std::string error;
        EXPECT_EQ(tools::ListFolderFiles(dir / "in", files, error, skipped), c.ok) << error;
        if (!c.ok) {
            EXPECT_THAT(error, HasSubstr(c.message));
            EXPECT_TRUE(files.empty());
            continue;
        }
        std::vector<std::string> names;
        for (const tools::PackageFile& file : files) {
            names.push_back(file.name);
            EXPECT_EQ(file.name.find(".."), std::string::npos);
        }
        EXPECT_THAT(names, ElementsAreArray(c.names));
        if (*c.message == '\0') {
            EXPECT_TRUE(skipped.empty());
        } else {
            ASSERT_EQ(skipped.size(), 1u);
            EXPECT_THAT(skipped[0], HasSubstr(c.message));
        }
    }
}

}  // namespace
