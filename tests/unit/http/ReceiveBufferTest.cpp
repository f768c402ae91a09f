// The receive buffer of the HTTP client's sockets: asked for only where the system grants all of it, and
// really set on a socket then.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "http/ReceiveBuffer.h"

namespace {

using http::ReceiveBuffer;

TEST(ReceiveBuffer, AskedForOnlyWhereTheSystemGrantsAllOfIt) {
    const struct {
        long systemMax;
        int chosen;
    } cases[] = {
        {212992, 0},  // the kernel's default limit: a fixed buffer would be smaller than autotuning's
        {ReceiveBuffer::kWantedBytes - 1, 0},
        {ReceiveBuffer::kWantedBytes, ReceiveBuffer::kWantedBytes},
        {4194304, ReceiveBuffer::kWantedBytes},
        {-1, 0},  // unknown
        {0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReceiveBuffer::Choose(c.systemMax), c.chosen) << c.systemMax;
    }
}

int ReceiveBufferOf(int fd) {
    int bytes = 0;
    socklen_t length = sizeof bytes;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length);
    return bytes;
}

// On a fresh socket: this system's choice is set whole (the kernel reports twice what it granted), and
// leaving the choice to autotuning leaves the socket as it was.
TEST(ReceiveBuffer, AppliedToASocketAsChosen) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const int before = ReceiveBufferOf(fd);
    EXPECT_TRUE(ReceiveBuffer::Apply(fd, 0));
    EXPECT_EQ(ReceiveBufferOf(fd), before);
    const int chosen = ReceiveBuffer::ForThisSystem();
    EXPECT_TRUE(ReceiveBuffer::Apply(fd, chosen));
    if (chosen > 0) {
        EXPECT_EQ(ReceiveBufferOf(fd), 2 * chosen);
    } else {
        EXPECT_EQ(ReceiveBufferOf(fd), before);
    }
    close(fd);
}

}  // namespace
