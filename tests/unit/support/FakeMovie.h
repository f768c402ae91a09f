#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/TestSupport.h"

namespace testing_support {

// The file service's wire format written out by hand, the way a game movie speaks it. The tests,
// the tool's tests and the benchmark share it so that a change of the format is made in one place; it
// deliberately uses none of the service's own encoders.
namespace movie_wire {

// A frame's header: the magic and the body's length.
inline constexpr size_t kFrameHeaderBytes = 8;

std::string Le32(uint32_t value);
// The little-endian 32-bit value at `at`; the caller makes sure four bytes are there.
uint32_t ReadLe32(std::string_view bytes, size_t at);

// A protocol string: 16-bit little-endian length, the bytes, a NUL.
std::string WireString(const std::string& text);
// The frame around a command body: the magic FF CC EE CC, the body's length, the body.
std::string Frame(const std::string& body);

// Command 2: the three echo values are `echo`, `echo + 1` and `echo + 2`.
std::string GetFileRequest(uint32_t echo, const std::string& tag, const std::string& name);
// Command 1: the connection's cache directory and resource base.
std::string SetAddressesRequest(const std::string& directory, const std::string& base);

// A reply of command 2, pointing into the bytes it was read from.
struct FileReplyView {
    uint32_t echo[3] = {};
    std::string_view tag;
    int status = -1;
    uint32_t length = 0;
    std::string_view data;  // status 0: the file
    std::string_view url;   // status 1: the address that failed
};

// Reads the reply frame at the front of `bytes`. Answers the frame's size, or 0 while it is incomplete
// or when it is not a reply of command 2 (`reply` is then left as it is).
size_t ParseFileReply(std::string_view bytes, FileReplyView& reply);

}  // namespace movie_wire

// A reply with its own copies of the texts; status -1 when none arrived.
struct FileReply {
    uint32_t echo[3] = {};
    std::string tag;
    int status = -1;
    uint32_t length = 0;
    std::string data;
    std::string url;
};

// The movie's side of a connection to the file service.
class CFakeMovie : public CLoopbackClient {
public:
    using CLoopbackClient::CLoopbackClient;

    // Sends the handshake token and answers whether the greeting came back.
    bool Handshake(int timeoutMs = 20000);
    // Reads one whole reply frame.
    FileReply ReadReply(int timeoutMs = 20000);
};

}  // namespace testing_support
