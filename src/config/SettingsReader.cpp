/*
 * Turns the INI document into a Settings record in one pass of Read. The scalar keys come from the
 * shared field table, then the tip texts, and only after the counts have been checked do the loops
 * build one record for each numbered section. Every value goes through the small getters, which
 * tell an absent key from an empty one and keep numbers and texts within their limits. Read stops
 * early on a bad key length, a missing link list or an oversized count, and the result says which.
 */
#include "config/SettingsReader.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/Log.h"
#include "base/string/Utf.h"
#include "config/SettingsFields.h"

namespace config {

namespace {

constexpr const char* kGlobal = "global";

// Numbers are written without padding, so link 1 is section "link1". The buffer has ample room for
// the prefixes used here and any int.
std::string SectionName(const char* prefix, int number) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%d", prefix, number);
    return name;
}

}  // namespace

// Values outside the int range stay at its ends: "3000000000" gives 2147483647. Digits too many
// even for a long long end there too, because strtoll itself stops at its own limits.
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

// The answer points into the document or is `fallback` itself, so it must not outlive either; Text
// copies it at once.
const char* CSettingsReader::GetString(const char* section, const char* key, const char* fallback) const {
    return m_document.GetValue(section, key, fallback);
}

int CSettingsReader::GetInt(const char* section, const char* key, int fallback) const {
    // Asking with a null fallback separates an absent key, which takes the default, from a present
    // empty one, which reads as 0.
    const char* value = m_document.GetValue(section, key, nullptr);
    return value == nullptr ? fallback : ParseInt(value);
}

// `width` must be at least 1, because the limit is width - 1 in unsigned arithmetic and 0 would
// wrap to no limit at all.
std::string CSettingsReader::Text(const char* section, const char* key, const char* fallback,
                                  size_t width) const {
    std::string value = GetString(section, key, fallback);
    const size_t limit = width - 1;
    if (value.size() > limit) {
        // The cut may fall below the limit so that no character is split: 21 bytes of three-byte
        // characters in a field of width 20 keep 18 bytes, not 19.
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
        // Negative counts pass this check and do no harm, as the loops that start at 1 then make
        // no record.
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
    // Cleared first, so a reader used again does not report the problem of an earlier read.
    m_problem.clear();
    const char* g = kGlobal;
    const int linkCount = GetInt(g, "linkCount", 0);
    const int menuCount = GetInt(g, "menuCount", 0);
    // The links are emptied before any early return; the other three lists are emptied only once
    // the counts are accepted.
    s.links.clear();

    // The keys count from 1 and the array from 0, so edgeImage1 lands in element 0.
    for (size_t i = 0; i < s.edgeImage.size(); ++i) {
        s.edgeImage[i] = GetInt(g, ("edgeImage" + std::to_string(i + 1)).c_str(), kDefaultEdgeImage);
    }

    for (const SettingsField& field : SettingsFields()) {
        if (field.text != nullptr) {
            s.*field.text = Text(g, field.key, field.textDefault, field.width);
        } else if (field.number != nullptr) {
            s.*field.number = GetInt(g, field.key, field.numberDefault);
        } else {
            s.*field.flag = Flag(g, field.key);
        }
        // Nothing after an unusable key is read: the game frame could not be deciphered anyway.
        if (field.text == &Settings::aesKey && s.aesKey.size() != kAesKeyLength) {
            // The key's value is never logged, only its length.
            kolib::Log(kolib::kLogWarning, "settings: aesKey is %zu bytes long, %zu needed", s.aesKey.size(),
                       kAesKeyLength);
            // The field is wider than the key needs, so a key of 17 bytes arrives whole and is
            // refused here instead of being cut to fit.
            return Result::kBadAesKeyLength;
        }
    }

    for (size_t i = 0; i < s.tipmsg.size(); ++i) {
        s.tipmsg[i] = Text(g, ("tipmsg" + std::to_string(i + 1)).c_str(), "", 64);
    }

    // This comes before the size check, so with linkCount 0 and picCount 20000 the result is
    // kNoLinks and Problem() stays empty.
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
        // An absent url takes the record's own default, while a present empty one stays empty.
        link.url = Text(sec, "url", LinkRecord{}.url.c_str(), 256);
        link.x = GetInt(sec, "x", 0);
        link.y = GetInt(sec, "y", 0);
        link.width = GetInt(sec, "width", 0);
        link.height = GetInt(sec, "height", 0);
        link.type = GetInt(sec, "type", 0);
        // A record is added even when its section is absent, so link n stays at index n - 1
        // whatever gaps the file has.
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
    // The same holds for pictures: FindPicture looks them up by position, and skipping an absent
    // section would shift every later number.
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
        // The default comes from a fresh record, so the colour is defined in one place only.
        button.color = GetInt(sec, "color", GameButtonRecord{}.color);
        s.gameButtons.push_back(std::move(button));
    }
    return Result::kOk;
}

}  // namespace config
