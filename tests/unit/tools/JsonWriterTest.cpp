#include "JsonWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonWriter, QuotedTextIsValidJsonWhateverTheBytes) {
    struct Case {
        const char* label;
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"plain", "abc", "\"abc\""},
        {"quote, backslash, controls", "a\"b\\c\n\x01", "\"a\\\"b\\\\c\\n\\u0001\""},
        {"UTF-8 passes through", "\xe6\xb8\xb8\xe6\x88\x8f", "\"\xe6\xb8\xb8\xe6\x88\x8f\""},
        {"GBK bytes are escaped one by one", "x\xb0\xa1", "\"x\\u00b0\\u00a1\""},
        {"a cut UTF-8 character", "\xe6\xb8", "\"\\u00e6\\u00b8\""},
        {"valid after invalid", "\xff\xe6\xb8\xb8", "\"\\u00ff\xe6\xb8\xb8\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tools::CJsonWriter::Quote(c.text), c.quoted);
    }
}

}  // namespace
