/*
 * Checks which browser emulation level is stored for a given engine version, and how start-up ends
 * when the store cannot be written. The first test calls ApplyBrowserEmulation directly and reads
 * the value back; the second goes through the whole windowless start-up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/BrowserEmulation.h"
#include "app/Startup.h"
#include "support/TestSupport.h"

using ::testing::ElementsAre;
using testing_support::CCapturingMessageBox;
using testing_support::CTempDir;
using testing_support::WriteFile;

TEST(BrowserEmulation, LevelsFromTheEngineVersion) {
    struct Case {
        std::optional<std::string> version;
        unsigned long level;  // 0: nothing written
        std::vector<std::string> messages;
    };
    // Majors 8 to 10 give the major times 1000, while 11 gives 10001. Older or unreadable versions
    // write nothing and stay silent; only a missing version shows a message, and even then the
    // call succeeds.
    const Case cases[] = {
        {"8.0.7601", 8000, {}}, {"9.0", 9000, {}},
        {"10.0", 10000, {}},    {"11.0.9600", 10001, {}},
        {"2.50.6", 0, {}},      {"7.0", 0, {}},
        {"garbage", 0, {}},     {std::nullopt, 0, {"Error|无法判断IE版本信息"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.value_or("(unknown)"));
        CTempDir dir;
        // A new directory per row keeps a level written by one row from being read in the next.
        platform::sys::CKeyStore store(dir / "cfg/launcher/keystore.ini");
        CCapturingMessageBox box;
        EXPECT_TRUE(app::ApplyBrowserEmulation(store, "Game.exe", c.version));
        EXPECT_EQ(box.Messages(), c.messages);
        unsigned long level = 0;
        const bool written = store.GetNumber(
            std::string(app::kFeatureControlKey) + app::kBrowserEmulationFeature, "Game.exe", level);
        EXPECT_EQ(written, c.level != 0);
        EXPECT_EQ(level, c.level);
    }
}

TEST(BrowserEmulation, UnwritableStoreEndsStartUpWithMinusOne) {
    CTempDir dir;
    // A regular file stands where a parent folder of keystore.ini is needed, so the store's path
    // cannot be created.
    WriteFile(dir / "blocker", "a file where the store's folder should be");
    ASSERT_TRUE(testing_support::PackExecutable(
        dir / "Launcher", testing_support::MinimalPackage(testing_support::MinimalSettings("BoRegedit=1"))));
    app::StartupEnvironment environment;
    environment.executablePath = dir / "Launcher";
    environment.arguments = {"Launcher"};
    environment.keyStorePath = dir / "blocker/launcher/keystore.ini";
    environment.browserVersion = "11.0";
    CCapturingMessageBox box;
    config::LauncherConfig config;
    prepare::SuffixList suffixes;
    const app::StartupState state = app::RunWindowlessStartup(config, environment, suffixes);
    EXPECT_FALSE(state.ok);
    EXPECT_EQ(state.exitCode, -1);
    // ElementsAre also fails on extra messages: exactly one may appear.
    EXPECT_THAT(box.Messages(), ElementsAre("Error|Failed to open registry!"));
}
