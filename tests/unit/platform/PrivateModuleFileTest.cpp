// The module file that the web engine loads: written once into a folder only this user may enter, kept
// while it holds the program's bytes, replaced when it does not, and never written through a link or
// into a folder that others may enter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/flash/PrivateModuleFile.h"
#include "support/TestSupport.h"

namespace {

using platform::flash::PrivateModuleFile;

const std::vector<uint8_t> kModule = {0x7f, 'E', 'L', 'F', 1, 2, 3, 4, 5};

std::optional<std::string> Install(const std::string& base, const std::vector<uint8_t>& bytes,
                                   std::string& error) {
    return PrivateModuleFile::Install(base, "flash", "libmodule.so", bytes.data(), bytes.size(), error);
}

struct stat StatOf(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status;
}

TEST(PrivateModuleFile, WrittenOnceKeptAndReplacedWhenItDiffers) {
    testing_support::CTempDir base;
    std::string error;
    const auto directory = Install(base.Path(), kModule, error);
    ASSERT_TRUE(directory.has_value()) << error;
    EXPECT_EQ(*directory, base / "flash");
    EXPECT_EQ(StatOf(*directory).st_mode & 0777, 0700u);
    const std::string file = *directory + "/libmodule.so";
    EXPECT_EQ(testing_support::ReadFile(file), std::string(kModule.begin(), kModule.end()));
    EXPECT_EQ(StatOf(file).st_mode & 0222, 0u);  // nobody writes to it in place

    // The same bytes: the file stays as it is.
    const ino_t first = StatOf(file).st_ino;
    ASSERT_TRUE(Install(base.Path(), kModule, error).has_value()) << error;
    EXPECT_EQ(StatOf(file).st_ino, first);

    // Other bytes (another build, or a file changed behind the program's back): replaced whole.
    std::vector<uint8_t> other = kModule;
    other.push_back(9);
    ASSERT_TRUE(Install(base.Path(), other, error).has_value()) << error;
    EXPECT_EQ(testing_support::ReadFile(file), std::string(other.begin(), other.end()));
    EXPECT_FALSE(testing_support::ReadFile(file + ".new").size() > 0);
}

TEST(PrivateModuleFile, RefusesFoldersThatAreNotPrivateAndNamesThatLeaveThem) {
    testing_support::CTempDir base;
    testing_support::CTempDir elsewhere;
    std::string error;

    // The folder is a link to another folder: nothing is written there.
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), (base / "flash").c_str()), 0);
    EXPECT_FALSE(Install(base.Path(), kModule, error).has_value());
    EXPECT_NE(error.find("not a private directory"), std::string::npos) << error;
    EXPECT_EQ(testing_support::ReadFile(elsewhere / "libmodule.so"), "");
    unlink((base / "flash").c_str());

    // A folder that others may enter.
    ASSERT_EQ(mkdir((base / "flash").c_str(), 0755), 0);
    ASSERT_EQ(chmod((base / "flash").c_str(), 0755), 0);
    EXPECT_FALSE(Install(base.Path(), kModule, error).has_value());
    rmdir((base / "flash").c_str());

    // No place at all, and names that are paths.
    EXPECT_FALSE(Install(base / "missing", kModule, error).has_value());
    EXPECT_FALSE(
        PrivateModuleFile::Install(base.Path(), "a/b", "libmodule.so", kModule.data(), kModule.size(), error)
            .has_value());
    EXPECT_FALSE(
        PrivateModuleFile::Install(base.Path(), "flash", "../x.so", kModule.data(), kModule.size(), error)
            .has_value());
    EXPECT_FALSE(
        PrivateModuleFile::Install("", "flash", "x.so", kModule.data(), kModule.size(), error).has_value());
}

}  // namespace
