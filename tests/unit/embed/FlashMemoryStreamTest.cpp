/*
 * Checks a stream that presents a movie in memory behind an 8-byte header: the marker fUfU and the
 * movie's length as a little-endian 32-bit number. Reads of different sizes move one position
 * through header and movie, and a read at the end gives zero bytes and kFalse. Writing and seeking
 * are not implemented, so a reader has to take the bytes from front to back.
 */
#include "embed/FlashMemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::flash::StreamResult;

TEST(FlashMemoryStream, PresentsMarkerLengthAndMovieInAnyReadSizes) {
    const std::string movie = "0123456789";
    // The explicit 8 keeps the header's NUL bytes, at which a plain literal would end.
    const std::string whole = std::string("fUfU\x0a\x00\x00\x00", 8) + movie;
    struct Case {
        std::vector<uint32_t> reads;  // sizes asked, in order
        std::vector<uint32_t> got;    // sizes answered
    };
    const Case cases[] = {
        {{4, 4, 100, 1}, {4, 4, 10, 0}},  // the control's way: marker, length, then the movie
        {{18, 1}, {18, 0}},
        {{3, 7, 5, 5}, {3, 7, 5, 3}},  // reads that straddle the header's end and the movie's end
        {{1000}, {18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.reads));
        embed::FlashMemoryStream stream(reinterpret_cast<const uint8_t*>(movie.data()), 10);
        std::string seen;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            std::vector<char> buffer(c.reads[i], '?');
            // No case expects 99, so a Read that leaves the count unset shows up.
            uint32_t read = 99;
            const StreamResult result = stream.Read(buffer.data(), c.reads[i], &read);
            EXPECT_EQ(read, c.got[i]);
            EXPECT_EQ(result, c.got[i] == 0 ? StreamResult::kFalse : StreamResult::kOk);
            seen.append(buffer.data(), read);
        }
        EXPECT_EQ(seen, whole);
    }
}

TEST(FlashMemoryStream, ReadsWithoutACountAndRefusesEverythingElse) {
    const uint8_t movie[] = {1, 2, 3};
    embed::FlashMemoryStream stream(movie, sizeof movie);
    uint8_t buffer[16];
    EXPECT_EQ(stream.Read(buffer, 16, nullptr), StreamResult::kOk);
    // Eight header bytes and three of the movie. Byte 4 is the low byte of the length and byte 10
    // the last movie byte, hence both are 3.
    EXPECT_EQ(stream.Position(), 11u);
    EXPECT_EQ(buffer[4], 3);
    EXPECT_EQ(buffer[10], 3);
    EXPECT_EQ(stream.Read(buffer, 16, nullptr), StreamResult::kFalse);
    EXPECT_EQ(stream.Write(buffer, 1, nullptr), StreamResult::kNotImplemented);
    EXPECT_EQ(stream.Seek(0, 0, nullptr), StreamResult::kNotImplemented);
}

TEST(FlashMemoryStream, IsReadBackWholeByTheControlsReader) {
    // 200000 is 0x30D40, so the length fills three of its four bytes.
    std::vector<uint8_t> movie(200000);
    for (size_t i = 0; i < movie.size(); ++i) {
        movie[i] = static_cast<uint8_t>(i * 7);
    }
    embed::FlashMemoryStream stream(movie.data(), static_cast<uint32_t>(movie.size()));
    std::vector<uint8_t> read;
    ASSERT_TRUE(platform::flash::ReadMovieStream(stream, read));
    EXPECT_EQ(read, movie);
}

}  // namespace
