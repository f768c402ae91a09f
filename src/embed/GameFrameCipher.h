#pragma once

#include <cstddef>
#include <cstdint>

namespace embed {

// Deciphers a game frame: every whole 16-byte block of `input` is deciphered on its own with AES (ECB,
// no padding; the key's length, 16, 24 or 32 bytes, selects AES-128/192/256), the last length mod 16
// bytes are copied unchanged, then every whole little-endian 32-bit word i of the result is XORed with
// kGameFrameMask[i mod 4]. `output` must hold at least `length` bytes and may not overlap `input`.
// Answers `length`, or -1 when input, key or output is missing, the key has another length, the length
// is negative or the cipher fails.
int64_t DecryptGameFrame(const uint8_t* input, int64_t length, const char* key, uint8_t* output);

// True when the bytes begin as a Flash movie does (FWS, CWS or ZWS). Deciphering cannot tell a wrong key
// from the right one; the movie's signature can.
bool IsMovieHeader(const uint8_t* data, size_t length);

// The inverse: masks, then enciphers every whole block; the tail is copied after masking. Same answers.
int64_t EncryptGameFrame(const uint8_t* input, int64_t length, const char* key, uint8_t* output);

// The same with a key of any bytes (a key text ends at its first zero byte).
int64_t DecryptGameFrameWithKey(const uint8_t* input, int64_t length, const uint8_t* key, size_t keyLength,
                                uint8_t* output);
int64_t EncryptGameFrameWithKey(const uint8_t* input, int64_t length, const uint8_t* key, size_t keyLength,
                                uint8_t* output);

}  // namespace embed
