/*
 * Checks how a movie reaches the page: up to a size limit as Base64 text inside the load command,
 * and above it as a command with the number alone, marked as fetched.
 */
#include "platform/flash/MovieHandOver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::flash::Base64;
using platform::flash::HandOverMovie;
using platform::flash::MovieHandOver;

TEST(MovieHandOver, Base64OfEveryTailLengthAndHighBytes) {
    const struct {
        std::vector<uint8_t> bytes;
        const char* expected;
    } cases[] = {
        {{}, ""},
        {{'f'}, "Zg=="},
        {{'f', 'o'}, "Zm8="},
        {{'f', 'o', 'o'}, "Zm9v"},
        {{'f', 'o', 'o', 'b'}, "Zm9vYg=="},
        {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"},
        // The last two digits and bytes with the top bit set.
        {{0xfb, 0xff}, "+/8="},
        {{0xff, 0xfe, 0x00}, "//4A"},
        {{0x00, 0x00, 0x00, 0x80}, "AAAAgA=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64(c.bytes.data(), c.bytes.size()), c.expected);
    }
}

TEST(MovieHandOver, SmallMoviesTravelWithTheCommandLargeOnesAreFetched) {
    const std::vector<uint8_t> movie = {'F', 'W', 'S', 0x0a};
    const MovieHandOver small = HandOverMovie(3, movie);
    EXPECT_FALSE(small.fetched);
    EXPECT_EQ(small.script, "flashHost.load(3, \"RldTCg==\")");

    // A movie of exactly the limit still travels inline; the one byte added below tips it over.
    std::vector<uint8_t> atLimit(MovieHandOver::kInlineMovieLimit, 0xff);
    const MovieHandOver inlined = HandOverMovie(4, atLimit);
    EXPECT_FALSE(inlined.fetched);
    // Each started group of three bytes gives four digits, so 4 bytes make (4 + 2) / 3 * 4 = 8.
    // The sample command needs a number with as many digits as the real one.
    EXPECT_EQ(inlined.script.size(),
              std::string("flashHost.load(4, \"\")").size() + (atLimit.size() + 2) / 3 * 4);

    atLimit.push_back(0);
    const MovieHandOver large = HandOverMovie(5, atLimit);
    EXPECT_TRUE(large.fetched);
    EXPECT_EQ(large.script, "flashHost.load(5)");
}

}  // namespace
