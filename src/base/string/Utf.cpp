/*
 * Converts between UTF-8 and UTF-16 one code point at a time, and measures or cuts UTF-8 text.
 * DecodeUtf8 holds the rules for what is well-formed; the conversion to UTF-16 takes its
 * replacement characters, while Utf8CharacterLength, and IsUtf8 through it, use its malformed flag
 * instead.
 */
#include "base/string/Utf.h"

namespace kolib::string {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at text[i], advancing i; malformed input yields U+FFFD and skips one byte.
char32_t DecodeUtf8(const unsigned char* text, size_t length, size_t& i, bool* malformed = nullptr) {
    const auto bad = [malformed](char32_t cp) {
        if (malformed != nullptr) {
            *malformed = true;
        }
        return cp;
    };
    // Cleared up front, so only the returns through bad() leave it set.
    if (malformed != nullptr) {
        *malformed = false;
    }
    const unsigned char lead = text[i];
    int extra;
    char32_t cp;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++i;
        return bad(kReplacement);
    }
    // The last byte needed is text[i + extra]: a three-byte lead at index 1 of a 3-byte text needs
    // index 3 and is refused.
    if (i + extra >= length) {  // truncated sequence
        ++i;
        return bad(kReplacement);
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = text[i + k];
        if ((c & 0xC0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is decoded again by
            // itself: E4 41 gives U+FFFD, then "A".
            ++i;
            return bad(kReplacement);
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest value that needs each count of extra bytes. C0 80 decodes to 0, below 0x80, and
    // is refused as overlong.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return bad(kReplacement);
    }
    i += extra + 1;
    return cp;
}

// Expects no surrogates and nothing above 0x10FFFF; Utf16ToUtf8 replaces lone surrogates before
// calling.
void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(const char* text, size_t length) {
    std::u16string out;
    // Enough for the whole result, as no UTF-8 byte yields more than one unit: four bytes become
    // at most four.
    out.reserve(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        const char32_t cp = DecodeUtf8(bytes, length, i);
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: the top ten bits, 0x3D, give D83D and the low ten,
            // 0x200, give DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        EncodeUtf8(cp, out);
    }
    return out;
}

size_t Utf16Length(const std::string& utf8) {
    return Utf8ToUtf16(utf8.data(), utf8.size()).size();
}

size_t Utf8CharacterLength(const char* text, size_t length, size_t at) {
    if (at >= length) {
        return 0;
    }
    size_t next = at;
    bool malformed = false;
    DecodeUtf8(reinterpret_cast<const unsigned char*>(text), length, next, &malformed);
    // The flag decides, not the returned character, because a real U+FFFD in the text is
    // well-formed and three bytes long.
    return malformed ? 0 : next - at;
}

bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t step = Utf8CharacterLength(text.data(), text.size(), i);
        if (step == 0) {
            return false;
        }
        i += step;
    }
    return true;
}

size_t Utf8PrefixLength(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text.size();
    }
    if (!IsUtf8(text)) {
        // Text in another encoding (GBK, say) has no UTF-8 boundaries to respect: stepping back over
        // bytes that merely look like continuations could drop all of it.
        return maxBytes;
    }
    size_t cut = maxBytes;
    // Step back over continuation bytes so the cut lands before the lead byte of a split character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

}  // namespace kolib::string
