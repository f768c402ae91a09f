#pragma once

#include <cstddef>
#include <cstdint>

namespace prepare {

// The four bytes a game movie sends first to prove it speaks the file service's protocol, and the four
// bytes the service greets it with. The movie developers need both; `launcher-tool serve` prints them.
inline constexpr char kHandshakeToken[] = "KQFC";
inline constexpr char kGreetingToken[] = "KQFS";

// The token as the 32-bit little-endian value the framework compares.
constexpr uint32_t TokenValue(const char* token) {
    return static_cast<uint32_t>(static_cast<uint8_t>(token[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(token[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(token[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(token[3])) << 24);
}

enum SessionCommand : uint8_t {
    kCommandSetAddresses = 1,  // string local directory, string resource base
    kCommandGetFile = 2,       // echo1, echo2, echo3, string tag, string name; also the reply's command
};

enum ReplyStatus : uint8_t { kReplyFileFollows = 0, kReplyFailed = 1 };

// What the service keeps of a request's tag and name.
inline constexpr size_t kMaxTagBytes = 127;
inline constexpr size_t kMaxNameBytes = 127;
// Command 1 texts are read into 256 bytes and may take at most 128 UTF-16 units with the terminator.
inline constexpr size_t kAddressBufferBytes = 256;
inline constexpr size_t kMaxAddressUtf16Units = 128;

// A resource answer longer than this fails its request (status 1): a reply must fit the frame's 32-bit
// length, and the whole answer is held in memory until it is sent.
inline constexpr size_t kMaxResourceBytes = 256 * 1024 * 1024;

inline constexpr uint64_t kKeepClosedConnectionMs = 300000;
inline constexpr uint64_t kPoolTrimIntervalMs = 60000;
inline constexpr int kPortsTried = 200;

}  // namespace prepare
