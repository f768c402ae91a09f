/*
 * Checks the launcher's decisions that need no window: which address starts a game, which caption
 * a confirmation bears, what two key filters do with a press, and which controls and reloads
 * follow from the link records. The last two tests share the records built by Links, whose
 * positions and types their expected values rely on.
 */
#include <gtest/gtest.h>

#include "windows/LauncherLogic.h"

namespace {

using platform::ui::KeyCode;
using platform::ui::KeyEvent;
using namespace windows;

// An empty header is found at position 0, so the rest after it is the whole url. A url equal to
// the header yields an empty address, which is not the same as no game: callers have to test the
// optional, not the text.
TEST(LauncherLogic, GameAddressDependsOnWhereTheHeaderOccurs) {
    struct Case {
        const char* url;
        const char* header;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"http://h/gs?sid=1", "http://h/gs?", "sid=1"},               // at the start: the rest
        {"http://h/play/gs?sid=1", "gs?", "http://h/play/gs?sid=1"},  // further in: the whole url
        {"http://h/index.html", "gs?", std::nullopt},                 // absent: no game
        {"about:blank", "", "about:blank"},                           // an empty header is everywhere
        {"http://h/gs?", "http://h/gs?", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(GameAddressFromUrl(c.url, c.header), c.expected);
    }
}

TEST(LauncherLogic, CaptionIsInitnameOrTheProgramName) {
    EXPECT_EQ(ConfirmationCaption("My Game", "/opt/g/Launcher.bin"), "My Game");
    EXPECT_EQ(ConfirmationCaption("", "/opt/g/Launcher.bin"), "Launcher");
    EXPECT_EQ(ConfirmationCaption("", "/opt/g.d/Launcher"), "Launcher");
    EXPECT_EQ(ConfirmationCaption("", "/opt/g/my.game.x"), "my.game");
}

// Each key goes through both filters. The companion filter acts on F5 alone, with or without Ctrl;
// the picture window also swallows the other function keys tried here and any press with Ctrl or
// Shift.
TEST(LauncherLogic, KeyFilters) {
    struct Case {
        KeyEvent key;
        CompanionKeyAction companion;
        bool pictureConsumes;
    };
    const Case cases[] = {
        {{KeyCode::kReturn}, CompanionKeyAction::kPass, false},
        {{KeyCode::kEscape}, CompanionKeyAction::kPass, false},
        {{KeyCode::kF5}, CompanionKeyAction::kReload, true},
        {{KeyCode::kF1}, CompanionKeyAction::kPass, true},
        {{KeyCode::kF12}, CompanionKeyAction::kPass, true},
        {{KeyCode::kOther}, CompanionKeyAction::kPass, false},
        {{KeyCode::kOther, true}, CompanionKeyAction::kPass, true},                 // Ctrl held
        {{KeyCode::kOther, false, true}, CompanionKeyAction::kPass, true},          // Shift held
        {{KeyCode::kOther, false, false, true}, CompanionKeyAction::kPass, false},  // Alt alone
        {{KeyCode::kF5, true}, CompanionKeyAction::kReload, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FilterCompanionKey(cases[i].key), cases[i].companion);
        EXPECT_EQ(ConsumePictureWindowKey(cases[i].key), cases[i].pictureConsumes);
    }
}

// The last number is the type. Two records of type 4 stand apart at positions 1 and 5, and
// position 3 has a type that makes no control, so that counting by record and counting by control
// give different results.
std::vector<config::LinkRecord> Links() {
    std::vector<config::LinkRecord> links(6);
    links[0] = {"http://a/;x", 10, 20, 0, 0, 1};
    links[1] = {"http://area-one/", 0, 50, 300, 200, 4};
    links[2] = {"", 500, 5, 0, 0, 2};
    links[3] = {"_blank", 0, 0, 0, 0, 9};
    links[4] = {"", 530, 5, 0, 0, 3};
    links[5] = {"http://area-two/", 310, 50, 100, 100, 4};
    return links;
}

// Buttons are numbered from 201 and areas from 150, each by its own count of controls made, while
// picture names use the record's position plus one. Record 4 thus becomes control 203 but loads
// config/5_d.png.
TEST(LauncherLogic, ControlsComeFromTheLinkRecords) {
    const auto plan = PlanLauncherControls(Links());
    ASSERT_EQ(plan.size(), 5u);
    using Kind = LauncherControlPlan::Kind;
    EXPECT_EQ(plan[0].kind, Kind::kButton);
    EXPECT_EQ(plan[0].controlId, 201);
    EXPECT_EQ(plan[0].normalPicture, "config/1_n.png");
    EXPECT_EQ(plan[0].pressedPicture, "config/1_d.png");
    EXPECT_EQ(plan[1].kind, Kind::kHtmlArea);
    EXPECT_EQ(plan[1].controlId, 150);
    EXPECT_EQ(plan[1].bounds, (platform::ui::Rect{0, 50, 300, 200}));
    EXPECT_EQ(plan[2].controlId, 202);
    EXPECT_EQ(plan[2].normalPicture, "config/3_n.png");
    EXPECT_EQ(plan[3].controlId, 203);  // the record of type 9 made nothing
    EXPECT_EQ(plan[3].record, 4u);
    EXPECT_EQ(plan[3].pressedPicture, "config/5_d.png");
    EXPECT_EQ(plan[4].controlId, 151);
}

// The first of each pair is the area's index among the type 4 records, not the record's position:
// records 1 and 5 become areas 0 and 1. The second argument is the number of areas that exist and
// cuts the list.
TEST(LauncherLogic, ReloadSendsEachAreaBackToItsOwnPage) {
    const auto plan = PlanReload(Links(), 2);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0], (std::pair<size_t, std::string>{0, "http://area-one/"}));
    EXPECT_EQ(plan[1], (std::pair<size_t, std::string>{1, "http://area-two/"}));
    // An area that could not be made is not reloaded.
    EXPECT_EQ(PlanReload(Links(), 1).size(), 1u);
}

}  // namespace
