/*
 * Checks which configured addresses are collected, and in what order: start page, address page,
 * links, buttons, then the update server built from host and port.
 */
#include "embed/OperatorAddresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(OperatorAddresses, TheSettingsNameTheOperatorsHosts) {
    config::Settings settings;
    settings.firstUrl = "http://game.example/play";
    settings.gameheader = "start.php?";  // a marker, not an address
    settings.ipUrl = "http://ip.example/";
    // Left out of the result because it holds no web address; the second half shows the same
    // setting being listed once it does.
    settings.links = {{"_blank"}, {"https://www.example/news", 1, 1, 1, 1, 4}};
    config::GameButtonRecord pay;
    pay.url = "https://pay.example/?a=1;b=2";
    // The second button has no address and must add no empty entry.
    settings.gameButtons = {pay, config::GameButtonRecord{}};
    settings.server = "update.example";
    settings.port = 8080;
    EXPECT_EQ(embed::OperatorAddressesOf(settings),
              (std::vector<std::string>{"http://game.example/play", "http://ip.example/",
                                        "https://www.example/news", "https://pay.example/?a=1;b=2",
                                        "http://update.example:8080/"}));
    settings = config::Settings{};
    settings.gameheader = "http://game.example/enter";
    EXPECT_EQ(embed::OperatorAddressesOf(settings), std::vector<std::string>{"http://game.example/enter"});
}

}  // namespace
