#pragma once

#include <cstddef>
#include <string>

#include "base/string/AnsiString.h"

namespace kolib::string {

// A UTF-16, zero-terminated text on the heap; null when empty.
class CWideString {
public:
    CWideString() = default;
    explicit CWideString(const char16_t* text);
    CWideString(const CWideString&) = delete;
    CWideString& operator=(const CWideString&) = delete;
    virtual ~CWideString();

    // Resizes the buffer to `bytes`; 0 frees it. Answers the buffer (null when freed).
    virtual char16_t* Reallocate(char16_t* pointer, size_t bytes);

    CWideString& operator=(const char16_t* text);
    // Takes a UTF-8 text; invalid sequences become U+FFFD.
    void AssignUtf8(const std::string& utf8);

    // Converts to the system's 8-bit encoding (UTF-8 here) into `target`, or into a new CAnsiString
    // when `target` is null (the caller then owns it). An empty source empties the target.
    CAnsiString* ToAnsi(CAnsiString* target) const;

    const char16_t* Data() const { return m_data; }
    size_t Length() const;

private:
    char16_t* m_data = nullptr;
};

}  // namespace kolib::string
