#include "config/SettingsReader.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/Log.h"
#include "base/string/Utf.h"

namespace config {

namespace {

constexpr const char* kGlobal = "global";

std::string SectionName(const char* prefix, int number) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%d", prefix, number);
    return name;
}

}  // namespace

int CSettingsReader::ParseInt(const char* value) {
    if (value == nullptr) {
        return 0;
    }
    errno = 0;
    const long long parsed = std::strtoll(value, nullptr, 10);
    if (parsed > INT_MAX) {
        return INT_MAX;
    }
    if (parsed < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(parsed);
}

const char* CSettingsReader::GetString(const char* section, const char* key, const char* fallback) const {
    return m_document.GetValue(section, key, fallback);
}

int CSettingsReader::GetInt(const char* section, const char* key, int fallback) const {
    const char* value = m_document.GetValue(section, key, nullptr);
    return value == nullptr ? fallback : ParseInt(value);
}

std::string CSettingsReader::Text(const char* section, const char* key, const char* fallback,
                                  size_t width) const {
    std::string value = GetString(section, key, fallback);
    const size_t limit = width - 1;
    if (value.size() > limit) {
        const size_t keep = kolib::string::Utf8PrefixLength(value, limit);
        kolib::Log(kolib::kLogWarning, "settings: [%s] %s is %zu bytes long, cut to %zu", section, key,
                   value.size(), keep);
        value.resize(keep);
    }
    return value;
}

bool CSettingsReader::Flag(const char* section, const char* key) const {
    return GetInt(section, key, 0) >= 1;
}

std::string CSettingsReader::OversizedCount() const {
    for (const char* key : {"linkCount", "menuCount", "picCount", "gameButtonCount"}) {
        const int count = GetInt(kGlobal, key, 0);
        if (count > kMaxRecordCount) {
            return std::string(key) + "=" + std::to_string(count) + " in [" + kGlobal +
                   "] is more records than any package holds (at most " + std::to_string(kMaxRecordCount) +
                   ")";
        }
    }
    return {};
}

CSettingsReader::Result CSettingsReader::Read(Settings& s) {
    m_problem.clear();
    const char* g = kGlobal;
    s.gameheader = Text(g, "gameheader", "", 64);
    s.links.clear();

    const int linkCount = GetInt(g, "linkCount", 0);
    s.left = GetInt(g, "left", 0);
    s.right = GetInt(g, "right", 0);
    s.top = GetInt(g, "top", 0);
    s.bottom = GetInt(g, "bottom", 0);
    s.topLeftImage = GetInt(g, "topLeftImage", 0);
    s.topRightImage = GetInt(g, "topRightImage", 0);
    s.bottomLeftImage = GetInt(g, "bottomLeftImage", 0);
    s.bottomRight = GetInt(g, "bottomRight", 0);
    s.topImage = GetInt(g, "topImage", 0);
    s.leftImage = GetInt(g, "leftImage", 0);
    s.htmlHeadHeight = GetInt(g, "htmlHeadHeight", 0);
    s.minGameWidth = GetInt(g, "minGameWidth", 800);
    s.minGameHeight = GetInt(g, "minGameHeight", 600);
    s.loginWidth = GetInt(g, "loginWidth", 800);
    s.loginHeight = GetInt(g, "loginHeight", 600);

    for (size_t i = 0; i < s.edgeImage.size(); ++i) {
        s.edgeImage[i] = GetInt(g, ("edgeImage" + std::to_string(i + 1)).c_str(), 9);
    }

    s.titleColor = GetInt(g, "titleColor", 0xFFFFFF);
    s.loginCenterColor = GetInt(g, "loginCenterColor", 0xFFFFFF);
    s.title = Text(g, "title", "", 128);
    s.firstUrl = Text(g, "firstUrl", "", 128);
    s.BoRegedit = Flag(g, "BoRegedit");
    s.BoLihk = Flag(g, "BoLihk");
    s.notityTitle = Text(g, "notityTitle", "", 64);
    s.notifyCloseTitle = Text(g, "notifyCloseTitle", "", 64);
    s.initname = Text(g, "initname", "", 64);
    s.suffix = Text(g, "suffix", "cbp,swf,zip,txt,dat", 48);
    s.from = Text(g, "from", "", 64);
    s.clearFlashTitle = Text(g, "clearFlashTitle", "", 64);
    s.clearFlashMsg = Text(g, "clearFlashMsg", "", 128);
    s.closeMsg = Text(g, "closeMsg", "", 64);
    s.versionUrl = Text(g, "versionUrl", "", 128);
    s.ipUrl = Text(g, "ipUrl", "", 128);
    s.exeUrl = Text(g, "exeUrl", "", 128);
    s.server = Text(g, "server", "", 64);
    s.version = Text(g, "version", "", 64);
    s.spid = Text(g, "spid", "qnrt_vex", 20);
    s.loginPhpName = Text(g, "loginPhpName", "login.php", 32);
    s.gameClientPhpName = Text(g, "gameClientPhpName", "game_client.php", 32);
    s.hashkey = Text(g, "hashkey", "hashkey.txt", 32);
    s.hashdicttxt = Text(g, "hashdicttxt", "hashdict.txt", 32);
    s.hashdictzip = Text(g, "hashdictzip", "hashdict.zip", 32);
    s.BoPlaySwf = Flag(g, "BoPlaySwf");
    s.swf = Text(g, "swf", "GameFrame.dat", 32);
    s.aesKey = Text(g, "aesKey", kDefaultAesKey, 32);
    if (s.aesKey.size() != kAesKeyLength) {
        // The key's value is never logged, only its length.
        kolib::Log(kolib::kLogWarning, "settings: aesKey is %zu bytes long, %zu needed", s.aesKey.size(),
                   kAesKeyLength);
        return Result::kBadAesKeyLength;
    }

    s.port = GetInt(g, "port", 80);
    const int menuCount = GetInt(g, "menuCount", 0);
    s.logintexts = Text(g, "logintexts", "", 64);
    s.loginTextX = GetInt(g, "loginTextX", 0);
    s.loginTextY = GetInt(g, "loginTextY", 0);
    s.logx = GetInt(g, "logx", 0);
    s.logy = GetInt(g, "logy", 0);
    s.titlex = GetInt(g, "titlex", 0);
    s.titley = GetInt(g, "titley", 0);
    s.titleWidth = GetInt(g, "titleWidth", 0);
    s.titleHeight = GetInt(g, "titleHeight", 0);
    s.force = GetInt(g, "force", 0);
    s.connectPort = GetInt(g, "connectPort", 0);

    for (size_t i = 0; i < s.tipmsg.size(); ++i) {
        s.tipmsg[i] = Text(g, ("tipmsg" + std::to_string(i + 1)).c_str(), "", 64);
    }

    if (linkCount < 1) {
        kolib::Log(kolib::kLogWarning, "settings: linkCount is %d, the launcher has nothing to show",
                   linkCount);
        return Result::kNoLinks;
    }
    // Checked before any list is filled: the lists are sized by the counts alone.
    m_problem = OversizedCount();
    if (!m_problem.empty()) {
        kolib::Log(kolib::kLogWarning, "settings: %s", m_problem.c_str());
        return Result::kCountTooLarge;
    }
    for (int n = 1; n <= linkCount; ++n) {
        const std::string section = SectionName("link", n);
        const char* sec = section.c_str();
        LinkRecord link;
        link.url = Text(sec, "url", "_blank", 256);
        link.x = GetInt(sec, "x", 0);
        link.y = GetInt(sec, "y", 0);
        link.width = GetInt(sec, "width", 0);
        link.height = GetInt(sec, "height", 0);
        link.type = GetInt(sec, "type", 0);
        s.links.push_back(std::move(link));
    }

    s.menus.clear();
    for (int n = 1; n <= menuCount; ++n) {
        const std::string section = SectionName("menu", n);
        const char* sec = section.c_str();
        MenuRecord menu;
        menu.title = Text(sec, "title", "", 32);
        menu.type = GetInt(sec, "type", 0);
        menu.shortCut = GetInt(sec, "shortCut", 0);
        s.menus.push_back(std::move(menu));
    }

    s.pictures.clear();
    const int picCount = GetInt(g, "picCount", 0);
    for (int n = 1; n <= picCount; ++n) {
        const std::string section = SectionName("gamePic", n);
        const char* sec = section.c_str();
        PictureRecord picture;
        picture.x = GetInt(sec, "x", 0);
        picture.y = GetInt(sec, "y", 0);
        picture.width = GetInt(sec, "width", 0);
        picture.height = GetInt(sec, "height", 0);
        picture.interval = GetInt(sec, "interval", 0);
        picture.count = GetInt(sec, "count", 0);
        s.pictures.push_back(picture);
    }

    s.gameButtons.clear();
    const int gameButtonCount = GetInt(g, "gameButtonCount", 0);
    for (int n = 1; n <= gameButtonCount; ++n) {
        const std::string section = SectionName("gamebutton", n);
        const char* sec = section.c_str();
        GameButtonRecord button;
        button.x = GetInt(sec, "x", 0);
        button.y = GetInt(sec, "y", 0);
        button.type = GetInt(sec, "type", 0);
        button.image = GetInt(sec, "image", 0);
        button.shortCut = GetInt(sec, "shortCut", 0);
        button.title = Text(sec, "title", "", 32);
        button.url = Text(sec, "url", "", 256);
        button.tips = Text(sec, "tips", "", 32);
        button.color = GetInt(sec, "color", 0xFFFFFF);
        s.gameButtons.push_back(std::move(button));
    }
    return Result::kOk;
}

}  // namespace config
