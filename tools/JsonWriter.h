#pragma once

#include <string>

namespace tools {

// Builds one JSON text with members and arrays in the order they are written. UTF-8 in texts is passed
// through; quotes, backslashes and control characters are escaped, and so is every byte that is not
// part of a well-formed UTF-8 character, as \u00XX with the byte's value, so the output is valid JSON
// whatever the bytes.
class CJsonWriter {
public:
    void BeginObject(const char* key = nullptr);
    void EndObject();
    void BeginArray(const char* key);
    void EndArray();
    void String(const char* key, const std::string& value);
    void Number(const char* key, long long value);

    const std::string& Text() const { return m_text; }

    static std::string Quote(const std::string& text);

private:
    void Separate(const char* key);

    std::string m_text;
    bool m_needComma = false;
};

}  // namespace tools
