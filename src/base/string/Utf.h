#pragma once

#include <cstddef>
#include <string>

namespace kolib::string {

// Conversions between UTF-8 and UTF-16. Invalid input becomes U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(const char* text, size_t length);
std::string Utf16ToUtf8(const char16_t* text, size_t length);

// The number of UTF-16 units the UTF-8 text takes (where a limit is counted in UTF-16 units).
size_t Utf16Length(const std::string& utf8);

// The byte length of the well-formed UTF-8 character at text[at], or 0 when the bytes there are not one
// (a stray continuation, a truncated or overlong sequence, a surrogate) or `at` is past the end.
size_t Utf8CharacterLength(const char* text, size_t length, size_t at);

// True when the whole text is well-formed UTF-8.
bool IsUtf8(const std::string& text);

// The longest prefix of `text` of at most `maxBytes` bytes that does not end inside a character. Text
// that is not UTF-8 has no characters to respect and is cut at `maxBytes` exactly.
size_t Utf8PrefixLength(const std::string& text, size_t maxBytes);

}  // namespace kolib::string
