#pragma once

#include <cstddef>

namespace kolib::string {

// An 8-bit, zero-terminated text on the heap; null when empty.
class CAnsiString {
public:
    CAnsiString() = default;
    explicit CAnsiString(const char* text);
    CAnsiString(const CAnsiString&) = delete;
    CAnsiString& operator=(const CAnsiString&) = delete;
    virtual ~CAnsiString();

    // Resizes the buffer to `bytes`; 0 frees it. Answers the buffer (null when freed).
    virtual char* Reallocate(char* pointer, size_t bytes);

    CAnsiString& operator=(const char* text);
    const char* Data() const { return m_data; }
    // The text, or "" when empty.
    const char* CStr() const { return m_data != nullptr ? m_data : ""; }
    size_t Length() const;
    void SetBuffer(char* buffer) { m_data = buffer; }
    char* Buffer() { return m_data; }

private:
    char* m_data = nullptr;
};

}  // namespace kolib::string
