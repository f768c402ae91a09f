#pragma once

#include <string>

namespace tools {

// Builds one JSON text with members and arrays in the order they are written. Texts are UTF-8 and
// passed through; quotes, backslashes and control characters are escaped.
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
