#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/string/AnsiString.h"
#include "base/string/RandomHex.h"
#include "base/string/Utf.h"
#include "base/string/WebAddress.h"
#include "base/string/WideString.h"

using kolib::string::CAnsiString;
using kolib::string::CWideString;

TEST(Strings, EmptyTextsHoldNoBuffer) {
    CAnsiString ansi("");
    EXPECT_EQ(ansi.Data(), nullptr);
    EXPECT_STREQ(ansi.CStr(), "");
    CWideString wide(u"");
    EXPECT_EQ(wide.Data(), nullptr);
    CAnsiString target("previous");
    wide.ToAnsi(&target);  // an empty source empties the target
    EXPECT_EQ(target.Data(), nullptr);
}

TEST(Strings, ToAnsiMakesANewTargetWhenNoneIsGiven) {
    CWideString wide(u"h\u00e9llo \u6e38\u620f \U0001F3AE");
    std::unique_ptr<CAnsiString> made(wide.ToAnsi(nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->CStr(), "h\xc3\xa9llo \xe6\xb8\xb8\xe6\x88\x8f \xf0\x9f\x8e\xae");
    CAnsiString reused("x");
    EXPECT_EQ(wide.ToAnsi(&reused), &reused);
    EXPECT_STREQ(reused.CStr(), made->CStr());
}

TEST(Strings, Utf8ToUtf16ReplacesWhatIsNotUtf8) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"abc", u"abc"},
        {"\xe6\xb8\xb8", u"\u6e38"},
        {"\xf0\x9f\x8e\xae", u"\U0001F3AE"},  // a surrogate pair
        {"a\xff"
         "b",
         u"a\uFFFD"
         "b"},                                    // a byte that never starts a character
        {"\xe6\xb8", u"\uFFFD\uFFFD"},            // a cut-off character at the end
        {"\xc0\xaf", u"\uFFFD\uFFFD"},            // an over-long form of "/"
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(kolib::string::Utf8ToUtf16(c.utf8.data(), c.utf8.size()), c.utf16);
    }
    const std::u16string lone = u"a\xD800z";
    EXPECT_EQ(kolib::string::Utf16ToUtf8(lone.data(), lone.size()), "a\xef\xbf\xbdz");
}

TEST(Strings, Utf8PrefixNeverSplitsACharacter) {
    const std::string text = "ab\xe6\xb8\xb8\xe6\x88\x8f";  // "ab" + two 3-byte characters
    EXPECT_EQ(kolib::string::Utf8PrefixLength(text, 100), text.size());
    EXPECT_EQ(kolib::string::Utf8PrefixLength(text, 5), 5u);
    EXPECT_EQ(kolib::string::Utf8PrefixLength(text, 4), 2u);
    EXPECT_EQ(kolib::string::Utf8PrefixLength(text, 3), 2u);
    EXPECT_EQ(kolib::string::Utf16Length(text), 4u);
}

TEST(Strings, TextThatIsNotUtf8IsCutByBytes) {
    std::string gbk;
    for (int i = 0; i < 100; ++i) {
        gbk += "\xb0\xa1";  // a GBK character whose both bytes look like UTF-8 continuations
    }
    struct Case {
        const char* label;
        std::string text;
        size_t maxBytes;
        size_t expected;
    };
    const Case cases[] = {
        {"GBK, 200 bytes", gbk, 63, 63},
        {"GBK after ASCII", "title " + gbk, 10, 10},
        {"one stray byte makes all of it bytes", "ab\xe6\xb8\xb8\xff", 4, 4},
        {"valid UTF-8 still steps back", "ab\xe6\xb8\xb8xyz", 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(kolib::string::Utf8PrefixLength(c.text, c.maxBytes), c.expected);
    }
    EXPECT_TRUE(kolib::string::IsUtf8("ab\xe6\xb8\xb8\xef\xbf\xbd"));  // U+FFFD itself is well-formed
    EXPECT_FALSE(kolib::string::IsUtf8("\xc0\xaf"));                   // overlong "/"
    EXPECT_FALSE(kolib::string::IsUtf8("\xed\xa0\x80"));               // a surrogate
    EXPECT_FALSE(kolib::string::IsUtf8("\xe6\xb8"));                   // cut short
}

// One check guards every address that comes from outside: the file service's resource base, pages that
// open a new window, the movie's commands.
TEST(Strings, OnlyHttpAndHttpsAreWebAddresses) {
    struct Case {
        const char* address;
        bool web;
    };
    const Case cases[] = {
        {"http://example.invalid/", true},
        {"HTTPS://example.invalid/a?b", true},
        {"hTtP://cdn/x", true},
        {"https://a", true},
        {"http://", false},   // the scheme alone
        {"https://", false},  // likewise; also longer than "http://" but not a web address
        {"http:/x", false},
        {"file:///etc/passwd", false},
        {"ftp://x/", false},
        {"gopher://x", false},
        {"javascript:alert(1)", false},
        {"mailto:a@example.invalid", false},
        {"httpx://example.invalid", false},
        {"", false},
        {" http://example.invalid", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(kolib::string::IsWebAddress(c.address), c.web);
    }
}

// Tokens are hex of the asked length, and two are never alike (16 random bytes).
TEST(RandomHex, GivesFreshHexOfTheAskedLength) {
    const std::string first = kolib::string::RandomHex(16);
    const std::string second = kolib::string::RandomHex(16);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, second);
    EXPECT_EQ(kolib::string::RandomHex(0), "");
}
