// The limits of one connection's memory: what it may hold received and unparsed, and what becomes of its
// packets when it closes. A fake peer feeds the socket's receive directly, so the passes are exact.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "base/inet/socket/CustomWorkSocket.h"

using namespace kolib::inet::socket;

namespace {

constexpr size_t kLimit = 64 * 1024;

// A connection whose peer never stops sending: every receive fills what it is offered, up to `supply`
// bytes in all. The descriptor is one end of a socket pair, so the connection counts as connected.
class CFloodedSocket : public CCustomWorkSocket {
public:
    CFloodedSocket(size_t supply, bool parses) : m_supply(supply), m_parses(parses) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0) {
            m_peer = ends[1];
            Attach(ends[0]);
            SetBlocking(false);
        }
        SetReceiveLimit(kLimit);
    }
    ~CFloodedSocket() override {
        if (m_peer >= 0) {
            close(m_peer);
        }
    }
    SocketResult Recv(void* buffer, size_t size, int) override {
        const size_t give = std::min(size, m_supply);
        if (give == 0) {
            return SocketResult::WouldBlock();
        }
        std::memset(buffer, 'x', give);
        m_supply -= give;
        m_receivedThisPass += give;
        return SocketResult::Done(give);
    }
    // A parser that understands nothing keeps every byte; one that parses takes them all.
    void ProcessData(ReceiveBuffer& buffer) override {
        if (m_parses) {
            buffer.readPosition = buffer.memory + buffer.length;
        }
        MergeBuffers();
    }
    size_t TakeReceivedThisPass() { return std::exchange(m_receivedThisPass, 0); }

private:
    size_t m_supply;
    bool m_parses;
    size_t m_receivedThisPass = 0;
    int m_peer = -1;
};

}  // namespace

TEST(WorkSocket, APeerThatNeverPausesIsBoundedPerPassAndClosedWhenNothingParses) {
    struct Case {
        const char* name;
        bool parses;
        bool closes;
    };
    const Case cases[] = {
        {"the data is parsed as it comes", true, false},
        {"the data is never understood", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFloodedSocket socket(64 * kLimit, c.parses);
        ASSERT_TRUE(socket.IsConnected());
        for (int pass = 0; pass < 8 && socket.IsConnected(); ++pass) {
            socket.RunCycle();
            // One pass takes no more than the limit, so it ends although the peer still has data.
            EXPECT_LE(socket.TakeReceivedThisPass(), kLimit);
            EXPECT_LE(socket.HeldBytes(), kLimit);
        }
        EXPECT_EQ(socket.IsConnected(), !c.closes);
    }
}

TEST(WorkSocket, AClosedConnectionReleasesItsQueuedRepliesAtOnce) {
    CFloodedSocket socket(0, true);
    socket.SetSendingEnabled(false);  // the replies stay queued, as for a peer that never reads
    for (int i = 0; i < 4; ++i) {
        CDataPacket* packet = socket.AllocPacket();
        const std::string reply(1024 * 1024, 'r');
        packet->WriteBytes(reply.data(), reply.size());
        socket.QueuePacket(packet);
    }
    socket.RunCycle();
    EXPECT_EQ(socket.QueuedBytes(), 4u * 1024 * 1024);

    socket.Close();
    socket.RunCycle();
    EXPECT_EQ(socket.QueuedBytes(), 0u);
    EXPECT_FALSE(socket.HasQueuedPackets());
    // Every packet record is back without memory.
    const int records = socket.FreeCount();
    for (int i = 0; i < records; ++i) {
        EXPECT_EQ(socket.AllocPacket()->Capacity(), 0u);
    }
}

// Bytes that arrived in a pass are waiting for the next one: the server must not sleep on the socket
// then, since a peer awaiting its answers sends nothing more.
TEST(WorkSocket, BytesReceivedInAPassAreReadyInputUntilTheNextPass) {
    CFloodedSocket socket(100, true);
    EXPECT_FALSE(socket.HasReadyInput());
    socket.RunCycle();  // receives the 100 bytes; the parser sees them next pass
    EXPECT_TRUE(socket.HasReadyInput());
    socket.RunCycle();  // parses them; nothing new came
    EXPECT_FALSE(socket.HasReadyInput());
    EXPECT_EQ(socket.HeldBytes(), 0u);
}
