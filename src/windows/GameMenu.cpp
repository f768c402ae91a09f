/*
 * Builds the settings menu from the configured records, one item each, with the command id derived
 * from the record's type. Only the version and autostart items get more than their title.
 */
#include "windows/GameMenu.h"

namespace windows {

namespace {

constexpr size_t kVersionItemBytes = 63;

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutUtf8(const std::string& text, size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    size_t end = limit;
    // text[end] is the first byte dropped, so a continuation byte there means a character would be
    // split. For a three-byte character at bytes 61 to 63 and limit 63, end goes back to 61.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace

std::vector<platform::ui::MenuItem> BuildGameMenu(const config::Settings& settings, bool autostart) {
    std::vector<platform::ui::MenuItem> items;
    for (const config::MenuRecord& record : settings.menus) {
        platform::ui::MenuItem item;
        item.id = kMenuIdBase + record.type;
        item.text = record.title;
        if (item.id == kMenuVersion) {
            item.text = CutUtf8(record.title + settings.version, kVersionItemBytes);
        } else if (item.id == kMenuAutostart) {
            item.checkable = true;
            item.checked = autostart;
        }
        items.push_back(item);
    }
    return items;
}

}  // namespace windows
