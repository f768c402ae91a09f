/*
 * Checks that ScrambleHead XORs the whole four-byte words at the start of a buffer with a
 * repeating four-word mask, and that a second pass restores them. One test computes its
 * expectation from the mask itself, so only the fixed bytes of the last test notice a changed
 * mask.
 */
#include "prepare/HeadScramble.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <vector>

#include "prepare/ScrambleMask.h"

namespace {

std::vector<uint8_t> Pattern(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

TEST(HeadScrambleTest, MasksWholeWordsOnlyAndUndoesItself) {
    // Counts 0 and 3 hold no whole word, 7 changes four bytes and 17 changes sixteen. The buffer
    // is longer than each count, so writes past it show up.
    for (size_t count : {0u, 3u, 4u, 7u, 17u, 256u}) {
        SCOPED_TRACE("count " + std::to_string(count));
        const std::vector<uint8_t> plain = Pattern(300);
        std::vector<uint8_t> bytes = plain;
        prepare::ScrambleHead(bytes.data(), count);
        const size_t changed = count / 4 * 4;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const uint32_t word = prepare::kHeadScrambleMask[(i / 4) % 4];
            // Mask words apply low byte first: byte 21 uses word 1 shifted right by 8.
            const uint8_t maskByte = static_cast<uint8_t>(word >> (8 * (i % 4)));
            const uint8_t expected = i < changed ? static_cast<uint8_t>(plain[i] ^ maskByte) : plain[i];
            ASSERT_EQ(bytes[i], expected) << "byte " << i;
        }
        prepare::ScrambleHead(bytes.data(), count);
        EXPECT_EQ(bytes, plain);
    }
}

TEST(HeadScrambleTest, MaskChangesEveryByteOfAWord) {
    // A mask byte of zero would leave that byte of every cached file in the clear.
    for (uint32_t word : prepare::kHeadScrambleMask) {
        for (int b = 0; b < 4; ++b) {
            EXPECT_NE((word >> (8 * b)) & 0xFF, 0u);
        }
    }
}

}  // namespace

// Cached files written by earlier builds must stay readable: the scramble's mask is pinned.
TEST(HeadScrambleKnownAnswer, AFixedHeadScramblesToTheSameBytesAsEver) {
    // Twenty bytes are five words, so the fifth shows the mask starting over.
    uint8_t head[20];
    for (int i = 0; i < 20; ++i) {
        head[i] = static_cast<uint8_t>(i);
    }
    prepare::ScrambleHead(head, 20);
    std::string hex;
    for (const uint8_t byte : head) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    EXPECT_EQ(hex, "e1973e59382818089eacbec847516371f1872e49");
}
