// Reads arbitrary bytes as the operator's "config/cg.txt" the way the client does (an INI document of
// 8-bit text, NUL bytes refused before), fills the settings record and prints it as the tool's JSON.
// Whatever the bytes, the JSON must stay valid UTF-8 with no raw control character inside a string.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "SettingsJson.h"
#include "base/file/IniDocument.h"
#include "config/SettingsReader.h"

namespace {

// The length of the UTF-8 character at `text[i]`, or 0 when the bytes there are not one. Written apart
// from the writer's own helper on purpose, and by decoding rather than by lead-byte ranges: an error in
// that helper must not be written and accepted alike. Overlong forms, surrogates and code points above
// U+10FFFF are not UTF-8.
size_t StrictUtf8Length(const std::string& text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    uint32_t point = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < length) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (next & 0x3F);
    }
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Valid UTF-8 throughout, and no raw control character between the quotes of a string.
bool IsSoundJsonText(const std::string& json) {
    bool inString = false;
    for (size_t i = 0; i < json.size();) {
        const size_t length = StrictUtf8Length(json, i);
        if (length == 0) {
            return false;
        }
        const char c = json[i];
        if (inString && static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
        if (inString && c == '\\') {
            i += 2;  // the escaped character, whatever it is, belongs to the string
            continue;
        }
        if (c == '"') {
            inString = !inString;
        }
        i += length;
    }
    return !inString;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (std::memchr(data, 0, size) != nullptr) {
        return 0;  // refused before parsing, with its own message
    }
    CSimpleIniA document;
    document.SetUnicode(true);
    if (document.LoadData(reinterpret_cast<const char*>(data), size) < 0) {
        return 0;
    }
    config::Settings settings;
    config::CSettingsReader reader(document);
    reader.Read(settings);
    if (!IsSoundJsonText(tools::SettingsToJson(settings, true))) {
        __builtin_trap();
    }
    return 0;
}
