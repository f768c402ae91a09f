#include <gtest/gtest.h>

#include <string>

#include "config/TextHelpers.h"

TEST(TextHelpers, ToWideSharesOneBufferAndWideToOemChecksTheSize) {
    config::ToWide(std::string(64, 'g').c_str(), true);  // grown once, so the calls below reuse it
    const char* first = config::ToWide("first", true);
    const std::string kept = first;
    const char* second = config::ToWide("second \xe6\xb8\xb8 \xff", true);
    EXPECT_EQ(first, second);  // one shared buffer: the first result is overwritten
    EXPECT_STREQ(first, "second \xe6\xb8\xb8 \xef\xbf\xbd");
    EXPECT_EQ(kept, "first");
    EXPECT_EQ(config::ToWide(nullptr, true), nullptr);

    char buffer[6] = "xxxxx";
    EXPECT_FALSE(config::WideToOem("123456", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "xxxxx");  // nothing written
    EXPECT_TRUE(config::WideToOem("12345", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "12345");
}
