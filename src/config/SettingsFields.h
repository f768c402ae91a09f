#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "config/Settings.h"

namespace config {

// One scalar key of the [global] section of "config/cg.txt": where it lands in the record, what an
// absent key gives and, for texts, the width of its field (values are cut below it). Exactly one of the
// three member pointers is set; it says whether the key is a text, a number or a flag (on at 1 or more).
struct SettingsField {
    const char* key;
    std::string Settings::*text;
    int Settings::*number;
    bool Settings::*flag;
    const char* textDefault;
    int numberDefault;
    size_t width;
};

constexpr SettingsField TextField(const char* key, std::string Settings::*member, const char* fallback,
                                  size_t width) {
    return {key, member, nullptr, nullptr, fallback, 0, width};
}

constexpr SettingsField NumberField(const char* key, int Settings::*member, int fallback) {
    return {key, nullptr, member, nullptr, "", fallback, 0};
}

constexpr SettingsField FlagField(const char* key, bool Settings::*member) {
    return {key, nullptr, nullptr, member, "", 0, 0};
}

// Every scalar key in the order the reader takes them: the reader, the record's defaults and the
// tool's JSON are all made from this one list. The counts, the numbered keys (edgeImage1..8,
// tipmsg1..5) and the record sections are read apart.
std::span<const SettingsField> SettingsFields();

}  // namespace config
