/*
 * Keeps a heap copy of a C string, or null for an empty one. Assignment sends its buffer changes
 * through Reallocate, and the destructor releases the result with free, so a buffer handed to
 * SetBuffer must come from malloc or realloc.
 */
#include "base/string/AnsiString.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace kolib::string {

CAnsiString::CAnsiString(const char* text) {
    *this = text;
}

CAnsiString::~CAnsiString() {
    std::free(m_data);
}

char* CAnsiString::Reallocate(char* pointer, size_t bytes) {
    if (bytes == 0) {
        std::free(pointer);
        return nullptr;
    }
    char* grown = static_cast<char*>(std::realloc(pointer, bytes));
    // The throw comes before m_data is assigned, so the old text stays valid and owned.
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    return grown;
}

CAnsiString& CAnsiString::operator=(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0) {
        m_data = Reallocate(m_data, 0);
        return *this;
    }
    m_data = Reallocate(m_data, length + 1);
    std::memcpy(m_data, text, length + 1);
    return *this;
}

size_t CAnsiString::Length() const {
    return m_data != nullptr ? std::strlen(m_data) : 0;
}

}  // namespace kolib::string
