/*
 * Checks the game frame cipher in both directions. Deciphering runs AES on each whole 16-byte
 * block by itself, copies a shorter tail as it is, and then XORs a mask over the whole 4-byte
 * words of the result, tail included; enciphering undoes this. Published AES examples, a reference
 * built with OpenSSL, a round trip and one fixed answer check it from different sides. The
 * functions return the number of bytes, or -1 for arguments they refuse.
 */
#include "embed/GameFrameCipher.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <cstdio>
#include <string>

#include <string>
#include <vector>

#include "embed/FrameMask.h"

namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    // Takes two digits at a time; a single digit left at the end is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::vector<uint8_t> Sequence(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        // The sum wraps at 256, and because 13 is odd the pattern repeats only after 256 bytes.
        // Neighbouring blocks therefore differ, and blocks put in the wrong order would show.
        bytes[i] = static_cast<uint8_t>(seed + i * 13);
    }
    return bytes;
}

// XORs the whole little-endian words of `bytes` with the frame mask.
void Mask(std::vector<uint8_t>& bytes) {
    // The four mask words come round again every 16 bytes. One to three bytes at the end stay as
    // they are: for 37 bytes the last word starts at 32. Masking twice restores the input, which
    // is how the FIPS test gets at the bare AES result.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const uint32_t word = embed::kGameFrameMask[(i / 4) % 4];
        for (size_t b = 0; b < 4; ++b) {
            bytes[i + b] ^= static_cast<uint8_t>(word >> (8 * b));
        }
    }
}

TEST(GameFrameCipherTest, DeciphersTheFips197ExampleVectors) {
    // FIPS-197 appendix C: the same plaintext under AES-128, AES-192 and AES-256.
    struct Case {
        const char* key;
        const char* cipherText;
    };
    const Case cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::vector<uint8_t> key = FromHex(c.key);
        const std::vector<uint8_t> input = FromHex(c.cipherText);
        std::vector<uint8_t> output(input.size());
        // These keys begin with a zero byte, so they are passed with their length; as C strings
        // they would end before the first character.
        ASSERT_EQ(embed::DecryptGameFrameWithKey(input.data(), 16, key.data(), key.size(), output.data()),
                  16);
        Mask(output);  // undo the mask to see the cipher's own result
        EXPECT_EQ(output, FromHex("00112233445566778899aabbccddeeff"));
    }
}

// The expected result, built block by block with the library's one-block cipher.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& input, const std::string& key) {
    std::vector<uint8_t> output = input;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // The context is started afresh for each block, and padding is off because OpenSSL would
    // otherwise hold the block back and write nothing. The loop leaves out the tail, which output
    // already holds as a copy of the input.
    for (size_t block = 0; block + 16 <= input.size(); block += 16) {
        EVP_DecryptInit_ex(context, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uint8_t*>(key.data()),
                           nullptr);
        EVP_CIPHER_CTX_set_padding(context, 0);
        int written = 0;
        EVP_DecryptUpdate(context, output.data() + block, &written, input.data() + block, 16);
    }
    EVP_CIPHER_CTX_free(context);
    Mask(output);
    return output;
}

TEST(GameFrameCipherTest, DeciphersWholeBlocksCopiesTheTailAndMasksWholeWords) {
    const std::string key = "0123456789abcdef";
    struct Case {
        size_t length;
        size_t untouchedFrom;  // bytes from here on are left exactly as read
    };
    // 37 bytes are two blocks and a tail of 5: bytes 32 to 35 form one masked word, and byte 36
    // alone stays as read. With 10 bytes there is no block, just two masked words, and with 3
    // nothing changes at all.
    const Case cases[] = {{48, 48}, {37, 36}, {10, 8}, {3, 0}, {16, 16}, {100003, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        const std::vector<uint8_t> input = Sequence(c.length, 5);
        std::vector<uint8_t> output(c.length + 1, 0xEE);
        ASSERT_EQ(
            embed::DecryptGameFrame(input.data(), static_cast<int64_t>(c.length), key.c_str(), output.data()),
            static_cast<int64_t>(c.length));
        EXPECT_EQ(output[c.length], 0xEE) << "wrote past the length";
        // The marker byte has to go first, since vectors of different lengths never compare equal.
        output.resize(c.length);
        EXPECT_EQ(output, Reference(input, key));
        for (size_t i = c.untouchedFrom; i < c.length; ++i) {
            EXPECT_EQ(output[i], input[i]) << "byte " << i;
        }
    }
}

TEST(GameFrameCipherTest, EncipheringIsTheInverseForEveryKeyLength) {
    for (const std::string key :
         {"sixteen byte key", "twenty-four bytes of key", "thirty-two bytes of key material"}) {
        // The short lengths lie on and around the block size, and 65536 + 21 leaves a tail of 5
        // bytes after its last block.
        for (size_t length : {1u, 15u, 16u, 17u, 37u, 65536u + 21u, 300000u}) {
            SCOPED_TRACE(std::to_string(key.size()) + "-byte key, length " + std::to_string(length));
            const std::vector<uint8_t> movie = Sequence(length, 1);
            std::vector<uint8_t> frame(length);
            std::vector<uint8_t> back(length);
            const auto size = static_cast<int64_t>(length);
            ASSERT_EQ(embed::EncryptGameFrame(movie.data(), size, key.c_str(), frame.data()), size);
            // Below four bytes there is neither a block nor a whole word, so the frame equals the
            // movie.
            if (length >= 4) {
                EXPECT_NE(frame, movie);
            }
            ASSERT_EQ(embed::DecryptGameFrame(frame.data(), size, key.c_str(), back.data()), size);
            EXPECT_EQ(back, movie);
        }
    }
}

TEST(GameFrameCipherTest, RefusesMissingArgumentsAndUnusableKeys) {
    const std::vector<uint8_t> input = Sequence(32, 0);
    std::vector<uint8_t> output(32);
    const char* key = "0123456789abcdef";
    EXPECT_EQ(embed::DecryptGameFrame(nullptr, 32, key, output.data()), -1);
    EXPECT_EQ(embed::DecryptGameFrame(input.data(), 32, nullptr, output.data()), -1);
    EXPECT_EQ(embed::DecryptGameFrame(input.data(), 32, key, nullptr), -1);
    EXPECT_EQ(embed::DecryptGameFrame(input.data(), -1, key, output.data()), -1);
    // An empty input is a success with zero bytes, unlike a negative length.
    EXPECT_EQ(embed::DecryptGameFrame(input.data(), 0, key, output.data()), 0);
    // The key's length is that of its C string, and 0, 9 and 17 match no AES key size. The 17
    // characters are refused, not cut to 16.
    for (const char* bad : {"", "short key", "0123456789abcdef0"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(embed::DecryptGameFrame(input.data(), 32, bad, output.data()), -1);
        EXPECT_EQ(embed::EncryptGameFrame(input.data(), 32, bad, output.data()), -1);
    }
}

}  // namespace

// Published game frames must stay readable: the cipher's key schedule, block order and mask words are
// pinned by one known answer (40 bytes: two blocks, a tail of 8 bytes, two tail words masked).
TEST(GameFrameKnownAnswer, EncipheringAFixedInputGivesTheSameBytesAsEver) {
    uint8_t input[40];
    for (int i = 0; i < 40; ++i) {
        input[i] = static_cast<uint8_t>(i);
    }
    uint8_t output[40];
    ASSERT_EQ(embed::EncryptGameFrame(input, 40, "0123456789abcdef", output), 40);
    std::string hex;
    for (const uint8_t byte : output) {
        // Two digits and the closing NUL.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    EXPECT_EQ(hex, "91d314312e1fd093e3ff4e876d09f7aa75ffcf8d86d7f5851e3a38646991f825b15e791e26cde083");
}
