#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/PackageEntries.h"

// The pictures a package must hold follow from its settings: buttons of the link records (by record
// number), the loading window's close button (by gamePic19's count) and the fixed pictures.
TEST(PackageEntries, PicturesTheWindowsReadFollowTheSettings) {
    config::Settings settings;
    settings.links.resize(5);
    settings.links[0].type = 4;  // an HTML area: no picture
    settings.links[1].type = 2;  // minimise
    settings.links[2].type = 7;  // makes nothing
    settings.links[3].type = 1;  // link button
    settings.links[4].type = 3;  // close
    std::vector<std::string> entries;
    for (const config::PackagePictureUse& use : config::PicturesTheWindowsRead(settings)) {
        entries.push_back(use.entry);
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"config/main1.png", "config/2_n.png", "config/2_d.png",
                                                 "config/4_n.png", "config/4_d.png", "config/5_n.png",
                                                 "config/5_d.png", "config/update.png", "config/style.png",
                                                 "config/logo.png"}));

    // With a gamePic19 the loading window's close button adds its pair.
    settings.links.clear();
    settings.pictures.resize(19);
    settings.pictures[18].count = 12;
    entries.clear();
    for (const config::PackagePictureUse& use : config::PicturesTheWindowsRead(settings)) {
        entries.push_back(use.entry);
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"config/main1.png", "config/update.png", "config/style.png",
                                                 "config/12_n.png", "config/12_d.png", "config/logo.png"}));
}
