/*
 * Checks how the menu records of the settings become menu items, one for each record and in the
 * same order, and how the version text is joined on and cut to length.
 */
#include "windows/GameMenu.h"

#include <gtest/gtest.h>

namespace {

// The number after the text selects the item: 4 appends the version, 5 makes it checkable. The
// unknown type 9 is not dropped but gets the base id plus 9.
TEST(GameMenu, ItemsFollowTheRecordsWithVersionAndAutostartState) {
    config::Settings settings;
    settings.version = "2.0.1";
    settings.menus = {{"Restart", 1, 0}, {"Version ", 4, 0}, {"Autostart", 5, 0}, {"Other", 9, 0}};
    for (const bool autostart : {false, true}) {
        const auto items = windows::BuildGameMenu(settings, autostart);
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[0].id, windows::kMenuRestart);
        EXPECT_FALSE(items[0].checkable);
        EXPECT_EQ(items[1].text, "Version 2.0.1");
        EXPECT_EQ(items[1].id, windows::kMenuVersion);
        EXPECT_TRUE(items[2].checkable);
        EXPECT_EQ(items[2].checked, autostart);
        EXPECT_EQ(items[3].id, windows::kMenuIdBase + 9);
    }
}

// 61 + 2 bytes make exactly 63, so the first character fits whole and the second would need 65.
TEST(GameMenu, TheVersionItemKeeps63BytesWithoutSplittingACharacter) {
    config::Settings settings;
    settings.menus = {{std::string(61, 'v'), 4, 0}};
    settings.version = "\xc3\xa9\xc3\xa9";  // two 2-byte characters: the first fits, the second does not
    EXPECT_EQ(windows::BuildGameMenu(settings, false)[0].text, std::string(61, 'v') + "\xc3\xa9");
    settings.version = "12";
    EXPECT_EQ(windows::BuildGameMenu(settings, false)[0].text, std::string(61, 'v') + "12");
    settings.version = "123";
    EXPECT_EQ(windows::BuildGameMenu(settings, false)[0].text.size(), 63u);
}

}  // namespace
