/*
 * Re-encodes texts to UTF-8 through a single buffer that grows on demand and is kept between
 * calls. ToWide converts into a local string first and copies it to the buffer last, so its
 * argument may be the previous answer. The buffer has no lock, and ReleaseWideBuffer ends the life
 * of the last answer.
 */
#include "config/TextHelpers.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/string/Utf.h"

namespace config {

namespace {

char* g_buffer = nullptr;
size_t g_capacity = 0;

// Answers the text re-encoded from `charset` to UTF-8, or false when iconv cannot convert it.
bool FromCharset(const char* text, const char* charset, std::string& out) {
    iconv_t converter = iconv_open("UTF-8", charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    size_t inLeft = std::strlen(text);
    // Four output bytes are allowed for each input byte, so 10 bytes get 44; if that were too
    // little, iconv would fail and so would the conversion.
    std::string result(inLeft * 4 + 4, '\0');
    char* in = const_cast<char*>(text);
    char* outPtr = result.data();
    size_t outLeft = result.size();
    const size_t status = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (status == static_cast<size_t>(-1)) {
        return false;
    }
    result.resize(result.size() - outLeft);
    out = std::move(result);
    return true;
}

}  // namespace

const char* ToWide(const char* text, bool utf8) {
    if (text == nullptr) {
        return nullptr;
    }
    std::string converted;
    const char* charset = nl_langinfo(CODESET);
    // The second name is what glibc reports for plain ASCII, as in the "C" locale; ASCII is a
    // subset of UTF-8, so both take the same path.
    const bool localeIsUtf8 = charset == nullptr || std::strcmp(charset, "UTF-8") == 0 ||
                              std::strcmp(charset, "ANSI_X3.4-1968") == 0;
    if (utf8 || localeIsUtf8) {
        const std::u16string wide = kolib::string::Utf8ToUtf16(text, std::strlen(text));
        converted = kolib::string::Utf16ToUtf8(wide.data(), wide.size());
    } else if (!FromCharset(text, charset, converted)) {
        return nullptr;
    }
    const size_t needed = converted.size() + 1;
    if (g_buffer == nullptr || g_capacity < needed) {
        // The result is held apart so that a failed realloc leaves the old buffer and its capacity
        // intact.
        char* grown = static_cast<char*>(std::realloc(g_buffer, needed));
        if (grown == nullptr) {
            return nullptr;
        }
        g_buffer = grown;
        g_capacity = needed;
    }
    std::memcpy(g_buffer, converted.c_str(), needed);
    return g_buffer;
}

void ReleaseWideBuffer() {
    // Resetting both values lets a later ToWide start afresh with a new buffer.
    std::free(g_buffer);
    g_buffer = nullptr;
    g_capacity = 0;
}

bool WideToOem(const char* text, char* buffer, size_t size) {
    const size_t needed = std::strlen(text) + 1;
    if (buffer == nullptr || size < needed) {
        return false;
    }
    std::memcpy(buffer, text, needed);
    return true;
}

}  // namespace config
