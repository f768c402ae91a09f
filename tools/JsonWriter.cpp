/*
 * Builds JSON by appending to one string, with no tree in memory. The flag m_needComma tells
 * Separate whether a value came before at the current level: opening an object or array clears it,
 * and a finished value sets it. No stack is needed, because a closed container is itself a value
 * of its parent. Nesting is not checked, so callers must pair the Begin and End calls themselves.
 */
#include "JsonWriter.h"

#include <cstdio>

#include "base/string/Utf.h"

namespace tools {

std::string CJsonWriter::Quote(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const size_t length = kolib::string::Utf8CharacterLength(text.data(), text.size(), i);
            if (length == 0) {
                // Not UTF-8 (a GBK setting, say): the byte's value as a code point keeps the output
                // valid JSON and the original bytes readable.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out.append(text, i, length);
                // The loop's own increment accounts for one byte, so a three-byte character adds 2
                // here.
                i += length - 1;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// A null key is for a value without a name, such as an object inside an array; the comma is still
// written from the second one on.
void CJsonWriter::Separate(const char* key) {
    if (m_needComma) {
        m_text += ',';
    }
    if (key != nullptr) {
        m_text += Quote(key) + ':';
    }
}

void CJsonWriter::BeginObject(const char* key) {
    Separate(key);
    m_text += '{';
    m_needComma = false;
}

void CJsonWriter::EndObject() {
    m_text += '}';
    m_needComma = true;
}

void CJsonWriter::BeginArray(const char* key) {
    Separate(key);
    m_text += '[';
    m_needComma = false;
}

void CJsonWriter::EndArray() {
    m_text += ']';
    m_needComma = true;
}

void CJsonWriter::String(const char* key, const std::string& value) {
    Separate(key);
    m_text += Quote(value);
    m_needComma = true;
}

void CJsonWriter::Number(const char* key, long long value) {
    Separate(key);
    m_text += std::to_string(value);
    m_needComma = true;
}

}  // namespace tools
