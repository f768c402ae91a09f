// The test movie's reply reader: the file service tests trust it, so a reply it misreads would make
// them pass or fail for the wrong reason.
#include <gtest/gtest.h>

#include <string>

#include "support/FakeMovie.h"

namespace {

using namespace testing_support::movie_wire;

// Builds a reply: command byte 2, three numbers to be echoed, the tag, a status byte and the rest.
// The status goes in through a one-character string so that a zero byte is kept.
std::string ReplyBody(const std::string& tag, char status, const std::string& rest) {
    return "\x02" + Le32(7) + Le32(8) + Le32(9) + WireString(tag) + std::string(1, status) + rest;
}

TEST(MovieWire, ReadsWholeRepliesAndWaitsForTheRest) {
    // After the status come a data length and the data; the failed reply has length 0 and then its
    // address.
    const std::string file = Frame(ReplyBody("t", 0, Le32(5) + "hello"));
    const std::string failed = Frame(ReplyBody("", 1, Le32(0) + WireString("http://cdn/x")));
    struct Case {
        const char* name;
        std::string bytes;
        size_t size;  // 0: nothing read
        int status;
        std::string data;
        std::string url;
    };
    // The second case must consume only the first frame. The length case claims six data bytes
    // where five follow. Unread replies keep status -1, which no reply built here carries.
    const Case cases[] = {
        {"a file", file, file.size(), 0, "hello", ""},
        {"a file and the next frame's start", file + failed.substr(0, 5), file.size(), 0, "hello", ""},
        {"a failure", failed, failed.size(), 1, "", "http://cdn/x"},
        {"half a header", file.substr(0, 6), 0, -1, "", ""},
        {"a cut body", file.substr(0, file.size() - 1), 0, -1, "", ""},
        {"a length beyond the frame", Frame(ReplyBody("t", 0, Le32(6) + "hello")), 0, -1, "", ""},
        {"another command", Frame("\x01" + WireString("a") + WireString("b")), 0, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileReplyView reply;
        ASSERT_EQ(ParseFileReply(c.bytes, reply), c.size);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.data, c.data);
        EXPECT_EQ(reply.url, c.url);
        if (c.size != 0) {
            EXPECT_EQ(reply.echo[0], 7u);
            EXPECT_EQ(reply.echo[2], 9u);
        }
    }
}

TEST(MovieWire, RequestsCarryTheMagicLengthAndFields) {
    const std::string request = GetFileRequest(1, "t", "a.swf");
    // Lengths are given explicitly because the literals contain zero bytes. The name is a separate
    // literal because its first letter is a hex digit and would be drawn into the escape before
    // it.
    const std::string body = "\x02" + Le32(1) + Le32(2) + Le32(3) + std::string("\x01\x00t\x00", 4) +
                             std::string("\x05\x00", 2) + "a.swf" + std::string(1, '\0');
    EXPECT_EQ(request, std::string("\xff\xcc\xee\xcc", 4) + Le32(static_cast<uint32_t>(body.size())) + body);
    EXPECT_EQ(ReadLe32(request, 4), body.size());
}

}  // namespace
