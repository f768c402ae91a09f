/*
 * Turns host values into script source text. ScriptArray writes the outer list and hands each
 * value to AppendValue, which calls itself for nested arrays and objects and sends strings and
 * object keys through ScriptString. The text grows in one output string, in the order of the
 * values.
 */
#include "platform/flash/ScriptText.h"

#include <cstdio>

namespace platform::flash {

namespace {

void AppendValue(std::string& out, const FlashValue& value) {
    using Kind = FlashValue::Kind;
    switch (value.kind) {
        case Kind::kString:
            out += ScriptString(value.text);
            break;
        case Kind::kNumber:
            out += NumberText(value.number);
            break;
        case Kind::kTrue:
            out += "true";
            break;
        case Kind::kFalse:
            out += "false";
            break;
        case Kind::kNull:
            out += "null";
            break;
        case Kind::kUndefined:
            out += "undefined";
            break;
        case Kind::kArray:
        case Kind::kObject: {
            const bool array = value.kind == Kind::kArray;
            out += array ? "[" : "{";
            bool first = true;
            // Arrays and objects share this walk over the members. An array drops the ids and
            // relies on the members' order: true and null give [true,null].
            for (const auto& [id, member] : value.members) {
                out += first ? "" : ",";
                first = false;
                if (!array) {
                    // Quoting the key lets it hold characters that a bare script name could not.
                    out += ScriptString(id) + ":";
                }
                AppendValue(out, member);
            }
            out += array ? "]" : "}";
            break;
        }
    }
}

}  // namespace

std::string ScriptString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and fall into the control
        // character case.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            // The loop's own step skips the third byte.
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

std::string ScriptArray(const std::vector<FlashValue>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        out += i == 0 ? "" : ",";
        AppendValue(out, values[i]);
    }
    out += "]";
    return out;
}

}  // namespace platform::flash
