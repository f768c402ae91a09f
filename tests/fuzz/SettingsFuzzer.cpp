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

// The length of the UTF-8 character starting at `text[i]`, or 0 when the bytes there are not one.
size_t Utf8CharacterLength(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

bool IsSoundJsonText(const std::string& json) {
    bool inString = false;
    for (size_t i = 0; i < json.size();) {
        const size_t length = Utf8CharacterLength(json, i);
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
