#pragma once

#include <array>
#include <string>
#include <vector>

namespace config {

// One entry of the launcher's link list (section "link%d").
struct LinkRecord {
    std::string url = "_blank";
    int x = 0, y = 0, width = 0, height = 0;
    int type = 0;  // 1 link button, 2 minimise, 3 close, 4 HTML area; others make nothing
};

// One item of the game window's settings menu (section "menu%d").
struct MenuRecord {
    std::string title;
    int type = 0;
    int shortCut = 0;
};

// A rectangle of the sprite sheet "config/style.png" (section "gamePic%d").
struct PictureRecord {
    int x = 0, y = 0, width = 0, height = 0;
    int interval = 0;
    int count = 0;
};

// A button of the game window's title bar (section "gamebutton%d").
struct GameButtonRecord {
    int x = 0, y = 0;
    int type = 0;
    int image = 0;
    int color = 0xFFFFFF;
    int shortCut = 0;
    std::string title;
    std::string url;
    std::string tips;
};

// What an absent edgeImage%d key gives.
inline constexpr int kDefaultEdgeImage = 9;

// The operator's settings, read once from "config/cg.txt" and read-only afterwards. Member names are the
// key names of the file. Texts are UTF-8 and never longer than their field allows (width - 1 bytes).
struct Settings {
    // Every key as an empty file gives it: the defaults of the field list (SettingsFields.h).
    Settings();

    std::string gameheader;
    std::vector<LinkRecord> links;
    std::vector<PictureRecord> pictures;
    std::vector<GameButtonRecord> gameButtons;
    int top = 0, left = 0, right = 0, bottom = 0;
    int topLeftImage = 0, topRightImage = 0, bottomLeftImage = 0, bottomRight = 0, topImage = 0,
        leftImage = 0;
    int logx = 0, logy = 0;
    int titlex = 0, titley = 0, titleWidth = 0, titleHeight = 0;
    int htmlHeadHeight = 0;
    int force = 0;
    std::string title;
    std::string loginPhpName;
    std::string gameClientPhpName;
    std::string from;
    std::string initname;
    std::string firstUrl;
    bool BoLihk = false;
    bool BoRegedit = false;
    std::string notityTitle;
    std::string notifyCloseTitle;
    std::string clearFlashTitle;
    std::string clearFlashMsg;
    std::string versionUrl;
    // The page that tells the player's public address (between "[" and "]"); empty: no lookup.
    std::string ipUrl;
    std::string exeUrl;
    int port = 0;
    std::string server;
    std::string version;
    std::string closeMsg;
    std::string spid;
    std::string hashkey;
    std::string hashdicttxt;
    std::string hashdictzip;
    std::string aesKey;
    std::string swf;
    std::string suffix;
    int titleColor = 0;
    int loginCenterColor = 0;
    int minGameWidth = 0, minGameHeight = 0;
    int loginWidth = 0, loginHeight = 0;
    bool BoPlaySwf = false;
    int connectPort = 0;
    std::string logintexts;
    int loginTextX = 0, loginTextY = 0;
    std::vector<MenuRecord> menus;
    std::array<std::string, 5> tipmsg;
    std::array<int, 8> edgeImage{9, 9, 9, 9, 9, 9, 9, 9};
};

// The key of the game frame when the settings name none. A built-in default; operators set their own.
inline constexpr const char* kDefaultAesKey = "XQRoundTable.bin";
inline constexpr size_t kAesKeyLength = 16;

// The picture record with 1-based number `number`, or null when there is none.
inline const PictureRecord* FindPicture(const Settings& settings, int number) {
    return number >= 1 && static_cast<size_t>(number) <= settings.pictures.size()
               ? &settings.pictures[static_cast<size_t>(number - 1)]
               : nullptr;
}

}  // namespace config
