/*
 * Keeps a heap copy of a UTF-16 string, or null for an empty one, and converts from and to UTF-8
 * through the Utf functions. Lengths are found by scanning for the zero unit, so text ends at the
 * first one.
 */
#include "base/string/WideString.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/string/Utf.h"

namespace kolib::string {

CWideString::CWideString(const char16_t* text) {
    *this = text;
}

CWideString::~CWideString() {
    std::free(m_data);
}

// The size is in bytes, not units; callers multiply by sizeof(char16_t).
char16_t* CWideString::Reallocate(char16_t* pointer, size_t bytes) {
    if (bytes == 0) {
        std::free(pointer);
        return nullptr;
    }
    auto* grown = static_cast<char16_t*>(std::realloc(pointer, bytes));
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    return grown;
}

CWideString& CWideString::operator=(const char16_t* text) {
    size_t length = 0;
    while (text != nullptr && text[length] != 0) {
        ++length;
    }
    if (length == 0) {
        m_data = Reallocate(m_data, 0);
        return *this;
    }
    // Room for the closing zero: three units take 8 bytes.
    m_data = Reallocate(m_data, (length + 1) * sizeof(char16_t));
    std::memcpy(m_data, text, (length + 1) * sizeof(char16_t));
    return *this;
}

void CWideString::AssignUtf8(const std::string& utf8) {
    // The local string must outlive the assignment, which copies from its buffer.
    const std::u16string wide = Utf8ToUtf16(utf8.data(), utf8.size());
    *this = wide.c_str();
}

size_t CWideString::Length() const {
    size_t length = 0;
    while (m_data != nullptr && m_data[length] != 0) {
        ++length;
    }
    return length;
}

CAnsiString* CWideString::ToAnsi(CAnsiString* target) const {
    if (target == nullptr) {
        target = new CAnsiString();
    }
    const size_t length = Length();
    if (length == 0) {
        *target = "";
        return target;
    }
    // Utf16ToUtf8 turns lone surrogates into U+FFFD, so the result is well-formed UTF-8.
    const std::string narrow = Utf16ToUtf8(m_data, length);
    *target = narrow.c_str();
    return target;
}

}  // namespace kolib::string
