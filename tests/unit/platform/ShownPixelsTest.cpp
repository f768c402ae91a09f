/*
 * Checks the two operations on premultiplied ARGB pictures: ShownRuns lists the visible pixels as
 * rectangles, and KeyOutWhite turns opaque white into transparent pixels in place. Picture builds
 * the input rows with padding that would show up in the results if it were read. The last test
 * runs both in turn, keying first and listing the runs that remain.
 */
#include "platform/flash/ShownPixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using platform::flash::KeyOutWhite;
using platform::flash::ShownRuns;
using platform::ui::Rect;

// Rows of premultiplied ARGB words, each row padded to `stride` bytes with bytes that would count as
// shown pixels if they were read.
std::vector<uint8_t> Picture(const std::vector<std::vector<uint32_t>>& rows, int stride) {
    // A padding word reads as 0x7F7F7F7F, neither clear nor opaque white, so it would add to a
    // run. The stride must be at least four bytes per pixel, or the copy of the last row would run
    // past the buffer.
    std::vector<uint8_t> bytes(rows.size() * static_cast<size_t>(stride), 0x7F);
    for (size_t y = 0; y < rows.size(); ++y) {
        std::memcpy(bytes.data() + y * static_cast<size_t>(stride), rows[y].data(), rows[y].size() * 4);
    }
    return bytes;
}

constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kNearWhite = 0xFFFFFEFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kHalfWhite = 0x80808080;  // white at half alpha, premultiplied

TEST(ShownPixels, OnlyTransparentAndOpaqueWhitePixelsAreLeftOut) {
    const auto picture = Picture({{kClear, kBlack, kNearWhite, kWhite, kHalfWhite},
                                  {kWhite, kWhite, kWhite, kWhite, kWhite},
                                  {kBlack, kWhite, kBlack, kBlack, kBlack},
                                  {kClear, kClear, kClear, kClear, kNearWhite}},
                                 5 * 4 + 12);
    // Each rectangle is x, y, width, height and covers one row. In row 0 black and near-white join
    // into {1, 0, 2, 1}, white ends the run, and half white starts another at x 4. Runs that touch
    // across rows stay separate, as {2, 2, 3, 1} and {4, 3, 1, 1} do.
    const std::vector<Rect> expected = {
        {1, 0, 2, 1}, {4, 0, 1, 1}, {0, 2, 1, 1}, {2, 2, 3, 1}, {4, 3, 1, 1},
    };
    EXPECT_EQ(ShownRuns(picture.data(), 5, 4, 5 * 4 + 12), expected);
}

TEST(ShownPixels, NothingForAnEmptyPicture) {
    const auto picture = Picture({{kWhite, kClear}}, 8);
    // Three ways to have nothing to show: pixels that are all left out, a width of zero, and no
    // pixels at all.
    EXPECT_TRUE(ShownRuns(picture.data(), 2, 1, 8).empty());
    EXPECT_TRUE(ShownRuns(picture.data(), 0, 1, 8).empty());
    EXPECT_TRUE(ShownRuns(nullptr, 2, 1, 8).empty());
}

TEST(ShownPixels, KeyingClearsOpaqueWhiteOnlyAndLeavesThePadding) {
    const int stride = 3 * 4 + 4;
    auto picture = Picture({{kWhite, kNearWhite, kHalfWhite}, {kBlack, kWhite, kClear}}, stride);
    const auto expected = Picture({{kClear, kNearWhite, kHalfWhite}, {kBlack, kClear, kClear}}, stride);
    KeyOutWhite(picture.data(), 3, 2, stride);
    EXPECT_EQ(picture, expected);
    EXPECT_EQ(ShownRuns(picture.data(), 3, 2, stride), (std::vector<Rect>{{1, 0, 2, 1}, {0, 1, 1, 1}}));
}

}  // namespace
