#include "embed/GameFrameCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "embed/FrameMask.h"

namespace embed {

namespace {

// Work in slices that stay in the cache between the cipher and the mask, and that fit EVP's int lengths.
constexpr int64_t kSliceBytes = 16 * 1024;

const EVP_CIPHER* CipherFor(size_t keyLength) {
    switch (keyLength) {
        case 16:
            return EVP_aes_128_ecb();
        case 24:
            return EVP_aes_192_ecb();
        case 32:
            return EVP_aes_256_ecb();
        default:
            return nullptr;
    }
}

// XORs the whole words of data[0, length) with the mask. data[0] must lie at a multiple of 16 bytes
// from the start of the file, so that its word 0 takes mask word 0.
void ApplyMask(uint8_t* data, int64_t length) {
    uint8_t pattern[16];
    for (int w = 0; w < 4; ++w) {
        for (int b = 0; b < 4; ++b) {
            pattern[4 * w + b] = static_cast<uint8_t>(kGameFrameMask[static_cast<size_t>(w)] >> (8 * b));
        }
    }
    const int64_t words = length / 4;
    int64_t i = 0;
    // Whole 16-byte groups first, as two 64-bit XORs each (memcpy keeps unaligned access defined; the
    // pattern bytes are in file order, so the byte order of the machine does not matter).
    uint64_t low;
    uint64_t high;
    std::memcpy(&low, pattern, 8);
    std::memcpy(&high, pattern + 8, 8);
    for (; i + 4 <= words; i += 4) {
        uint8_t* at = data + 4 * i;
        uint64_t first;
        uint64_t second;
        std::memcpy(&first, at, 8);
        std::memcpy(&second, at + 8, 8);
        first ^= low;
        second ^= high;
        std::memcpy(at, &first, 8);
        std::memcpy(at + 8, &second, 8);
    }
    for (; i < words; ++i) {
        uint8_t* at = data + 4 * i;
        const uint8_t* mask = pattern + 4 * (i % 4);
        for (int b = 0; b < 4; ++b) {
            at[b] ^= mask[b];
        }
    }
}

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Runs the block cipher over `length` bytes (whole blocks) from `from` into `to`.
bool RunBlocks(EVP_CIPHER_CTX* context, const uint8_t* from, int64_t length, uint8_t* to) {
    int written = 0;
    if (EVP_CipherUpdate(context, to, &written, from, static_cast<int>(length)) != 1) {
        return false;
    }
    return written == length;
}

int64_t Transform(const uint8_t* input, int64_t length, const uint8_t* key, size_t keyLength, uint8_t* output,
                  bool decrypt) {
    if (input == nullptr || key == nullptr || output == nullptr || length < 0) {
        return -1;
    }
    const EVP_CIPHER* cipher = CipherFor(keyLength);
    if (cipher == nullptr) {
        return -1;
    }
    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, key, nullptr, decrypt ? 0 : 1) != 1) {
        return -1;
    }
    EVP_CIPHER_CTX_set_padding(context.get(), 0);

    const int64_t blockBytes = length - length % 16;
    for (int64_t offset = 0; offset < blockBytes; offset += kSliceBytes) {
        const int64_t slice = std::min(kSliceBytes, blockBytes - offset);
        if (decrypt) {
            if (!RunBlocks(context.get(), input + offset, slice, output + offset)) {
                return -1;
            }
            ApplyMask(output + offset, slice);
        } else {
            std::memcpy(output + offset, input + offset, static_cast<size_t>(slice));
            ApplyMask(output + offset, slice);
            // EVP allows the cipher to run in place over the same buffer.
            if (!RunBlocks(context.get(), output + offset, slice, output + offset)) {
                return -1;
            }
        }
    }
    // The tail is never enciphered; its whole words are masked like the rest. Its first word starts at
    // a multiple of 16, so the mask pattern starts again at word 0.
    const int64_t tail = length - blockBytes;
    if (tail > 0) {
        std::memcpy(output + blockBytes, input + blockBytes, static_cast<size_t>(tail));
        ApplyMask(output + blockBytes, tail);
    }
    return length;
}

}  // namespace

int64_t DecryptGameFrameWithKey(const uint8_t* input, int64_t length, const uint8_t* key, size_t keyLength,
                                uint8_t* output) {
    return Transform(input, length, key, keyLength, output, true);
}

int64_t EncryptGameFrameWithKey(const uint8_t* input, int64_t length, const uint8_t* key, size_t keyLength,
                                uint8_t* output) {
    return Transform(input, length, key, keyLength, output, false);
}

bool IsMovieHeader(const uint8_t* data, size_t length) {
    return data != nullptr && length >= 3 && (data[0] == 'F' || data[0] == 'C' || data[0] == 'Z') &&
           data[1] == 'W' && data[2] == 'S';
}

int64_t DecryptGameFrame(const uint8_t* input, int64_t length, const char* key, uint8_t* output) {
    if (key == nullptr) {
        return -1;
    }
    return DecryptGameFrameWithKey(input, length, reinterpret_cast<const uint8_t*>(key), std::strlen(key),
                                   output);
}

int64_t EncryptGameFrame(const uint8_t* input, int64_t length, const char* key, uint8_t* output) {
    if (key == nullptr) {
        return -1;
    }
    return EncryptGameFrameWithKey(input, length, reinterpret_cast<const uint8_t*>(key), std::strlen(key),
                                   output);
}

}  // namespace embed
