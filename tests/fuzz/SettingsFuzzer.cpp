// Reads arbitrary bytes as the operator's "config/cg.txt" the way the client does (an INI document of
// 8-bit text, NUL bytes refused before), fills the settings record and prints it as the tool's JSON.
// Whatever the bytes, the JSON must stay valid UTF-8 with no raw control character inside a string.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "SettingsJson.h"
#include "base/file/IniDocument.h"
#include "base/string/Utf.h"
#include "config/SettingsReader.h"

namespace {

// Valid UTF-8 throughout, and no raw control character between the quotes of a string.
bool IsSoundJsonText(const std::string& json) {
    bool inString = false;
    for (size_t i = 0; i < json.size();) {
        const size_t length = kolib::string::Utf8CharacterLength(json.data(), json.size(), i);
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
