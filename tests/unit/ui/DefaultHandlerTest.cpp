#include <gtest/gtest.h>

#include <glib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/ui/DefaultHandler.h"
#include "platform/ui/OwnEngineEnvironment.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string ReadWhenWritten(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // The handler writes a temporary name and renames it when the whole environment is in.
        if (fs::exists(path)) {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

// A handler registered for a scheme of the test's own (a desktop entry and the user's default choice in
// the XDG folders of a temporary home) writes the environment it was started with. What the program set
// for its own engine is not in it; what the user set is, the user's own value of a name the program also
// knows included.
TEST(DefaultHandler, TheHandlerStartsWithoutWhatTheProgramSetForItsEngine) {
    testing_support::CTempDir home;
    const fs::path root = home.Path();
    const fs::path seen = root / "environment.txt";
    const fs::path script = root / "handler.sh";
    WriteFile(script, "#!/bin/sh\nenv > '" + seen.string() + ".part' && mv '" + seen.string() + ".part' '" +
                          seen.string() + "'\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    WriteFile(root / "data/applications/launcher-env-test.desktop",
              "[Desktop Entry]\nType=Application\nName=Environment test\nExec=" + script.string() +
                  " %u\nMimeType=x-scheme-handler/x-launcher-env-test;\n");
    WriteFile(root / "config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/x-launcher-env-test=launcher-env-test.desktop\n");
    // Read once by GLib: this test runs in a program of its own, before anything asked for them.
    g_setenv("XDG_DATA_HOME", (root / "data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (root / "config").c_str(), TRUE);
    g_setenv("XDG_DATA_DIRS", (root / "none").c_str(), TRUE);
    g_setenv("XDG_CONFIG_DIRS", (root / "none").c_str(), TRUE);

    g_setenv("LAUNCHER_TEST_USERS_OWN", "kept", TRUE);
    platform::ui::SetForOwnEngine("LAUNCHER_TEST_ENGINE_ONE", "1");
    platform::ui::SetForOwnEngine("LAUNCHER_TEST_ENGINE_TWO", "2");
    platform::ui::SetForOwnEngine("LAUNCHER_TEST_ENGINE_ONE", "3");
    EXPECT_STREQ(g_getenv("LAUNCHER_TEST_ENGINE_ONE"), "3");
    EXPECT_EQ(platform::ui::NamesSetForOwnEngine(),
              (std::vector<std::string>{"LAUNCHER_TEST_ENGINE_ONE", "LAUNCHER_TEST_ENGINE_TWO"}));

    ASSERT_TRUE(platform::ui::OpenWithDefaultHandler("x-launcher-env-test://page"));
    const std::string environment = ReadWhenWritten(seen);
    ASSERT_FALSE(environment.empty()) << "the handler did not run";
    EXPECT_NE(environment.find("LAUNCHER_TEST_USERS_OWN=kept\n"), std::string::npos);
    EXPECT_EQ(environment.find("LAUNCHER_TEST_ENGINE_ONE"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("LAUNCHER_TEST_ENGINE_TWO"), std::string::npos) << environment;
    // The program itself still runs with them.
    EXPECT_STREQ(g_getenv("LAUNCHER_TEST_ENGINE_TWO"), "2");
}

}  // namespace
