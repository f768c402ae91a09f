#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/inet/socket/CustomQVServerClientSocket.h"
#include "base/inet/socket/CustomServerSocket.h"
#include "support/TestSupport.h"

using namespace kolib::inet::socket;

namespace {

constexpr uint32_t kTestMagic = 0x54534554u;  // "TEST"

// What the echo connections report to the test.
struct EchoCounters {
    std::atomic<int> disconnects{0};
    std::atomic<int> handled{0};
    std::atomic<size_t> maxQueued{0};
};

// Echoes every frame back with the command plus one; counts frames and disconnections and notes the
// most reply bytes it ever had queued.
class CEchoClient : public CCustomQVServerClientSocket {
public:
    explicit CEchoClient(EchoCounters& counters) : m_counters(counters) {}
    bool CheckMagic(uint32_t value) override { return value == kTestMagic; }
    void HandlePacket(uint8_t command, CPacketReader& reader) override {
        CDataPacket* packet = BeginPacket(static_cast<uint8_t>(command + 1));
        packet->WriteBytes(reader.Position(), reader.Remaining());
        SendPacket(packet);
        ++m_counters.handled;
        size_t seen = m_counters.maxQueued.load();
        while (QueuedBytes() > seen && !m_counters.maxQueued.compare_exchange_weak(seen, QueuedBytes())) {
        }
    }
    void OnDisconnected() override { ++m_counters.disconnects; }

private:
    EchoCounters& m_counters;
};

class CEchoServer : public CCustomServerSocket {
public:
    CEchoServer() { SetName("echo"); }
    ~CEchoServer() override { Stop(); }
    CCustomServerClientSocket* CreateClient(int socket, const sockaddr_in&) override {
        auto* client = new CEchoClient(counters);
        client->Attach(socket);
        return client;
    }
    EchoCounters counters;
    std::atomic<int>& disconnects = counters.disconnects;
};

std::string Frame(const std::string& body) {
    std::string frame = "\xFF\xCC\xEE\xCC";
    for (int i = 0; i < 4; ++i) {
        frame += static_cast<char>(body.size() >> (8 * i));
    }
    return frame + body;
}

using CPeer = testing_support::CLoopbackClient;

class ServerSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.SetPort(0);  // any free port
        ASSERT_TRUE(m_server.Start());
        m_port = m_server.LocalPort();
    }
    CEchoServer m_server;
    int m_port = 0;
};

}  // namespace

TEST_F(ServerSocketTest, PolicyRequestGetsTheAnswerOnce) {
    CPeer peer(m_port);
    ASSERT_TRUE(peer.Connected());
    peer.Send(std::string("<policy-file-request/>\0", 23));
    const std::string answer = peer.Read(2 + 108 + 1);
    ASSERT_EQ(answer.size(), 111u);
    EXPECT_EQ(answer.substr(0, 2), std::string("\x6C\x00", 2));
    EXPECT_EQ(answer.substr(2, 108), kPolicyAnswer);
    // Nothing more follows while the client stays connected, and it may still go on with the handshake.
    peer.Send("TEST" + Frame("\x07hi"));
    EXPECT_EQ(peer.Read(8 + 3), Frame("\x08hi"));
}

TEST_F(ServerSocketTest, HandshakeAndFramesInEveryShape) {
    CPeer peer(m_port);
    peer.Send("TEST" + Frame("\x01one") + Frame("\x03two"));  // two frames in one write
    EXPECT_EQ(peer.Read(2 * 12), Frame("\x02one") + Frame("\x04two"));

    const std::string pieces = Frame("\x05" + std::string(5000, 'p'));
    peer.Send(pieces.substr(0, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.Send(pieces.substr(3, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.Send(pieces.substr(2003));
    EXPECT_EQ(peer.Read(pieces.size()), Frame("\x06" + std::string(5000, 'p')));

    peer.Send(Frame("") + "garbage" + Frame("\x09z"));  // L = 0 skipped, garbage skipped
    EXPECT_EQ(peer.Read(10), Frame("\x0Az"));
    EXPECT_FALSE(peer.ClosedByServer());
}

TEST_F(ServerSocketTest, RefusedHandshakeSplitPolicyAndOversizedFrameClose) {
    struct Case {
        const char* name;
        std::string first;
        std::string second;
    };
    const Case cases[] = {
        {"wrong magic", "NOPE", ""},
        {"policy request in two parts", "<pol", std::string("icy-file-request/>\0", 19)},
        {"oversized frame", "TEST" + std::string("\xFF\xCC\xEE\xCC\x00\x00\x20\x00", 8), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = m_server.disconnects.load();
        CPeer peer(m_port);
        peer.Send(c.first);
        if (!c.second.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            send(peer.Descriptor(), c.second.data(), c.second.size(), MSG_NOSIGNAL);
        }
        peer.Read(1);
        EXPECT_TRUE(peer.ClosedByServer());
        for (int i = 0; i < 100 && m_server.disconnects.load() == before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(m_server.disconnects.load(), before + 1);  // noticed exactly once
    }
}

TEST_F(ServerSocketTest, StopEndsWithinOneAcceptWait) {
    CPeer peer(m_port);
    peer.Send("TEST");
    const auto start = std::chrono::steady_clock::now();
    m_server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
    EXPECT_FALSE(m_server.IsRunning());
    peer.Read(1);
    EXPECT_TRUE(peer.ClosedByServer());

    // The port is free again for the next start.
    CEchoServer again;
    again.SetPort(m_port);
    EXPECT_TRUE(again.Start());
}

// A start that fails answers the step's error, so a caller can tell a busy port from a wrong address;
// the server then stops cleanly and is not running.
TEST_F(ServerSocketTest, AFailedStartSaysWhy) {
    struct Case {
        const char* name;
        std::string host;
        int port;
        int error;
    };
    const Case cases[] = {
        {"the port is taken", "127.0.0.1", m_port, EADDRINUSE},
        {"the address is not this machine's", "192.0.2.1", 0, EADDRNOTAVAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEchoServer other;
        other.SetHost(c.host);
        other.SetPort(c.port);
        const SocketResult started = other.Start();
        EXPECT_TRUE(started.IsFailed());
        EXPECT_EQ(started.Error(), c.error);
        other.Stop();
        EXPECT_FALSE(other.IsRunning());
    }
}

// A peer that sends request after request and reads none of the replies: the connection stops reading
// once its queue is over the limit, and every reply still arrives when the peer reads at last.
TEST_F(ServerSocketTest, UnreadRepliesStopTheReadingOfRequests) {
    constexpr int kRequests = 100;
    const std::string body = "\x01" + std::string(256 * 1024, 'b');
    CPeer peer(m_port);
    ASSERT_TRUE(peer.Send("TEST"));
    std::thread sender([&peer, &body] {
        for (int i = 0; i < kRequests; ++i) {
            if (!peer.Send(Frame(body))) {
                return;
            }
        }
    });
    // Until the server stops taking requests (or, wrongly, has taken them all).
    int handled = -1;
    for (int quiet = 0; quiet < 5 && m_server.counters.handled.load() < kRequests;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int now = m_server.counters.handled.load();
        quiet = now == handled ? quiet + 1 : 0;
        handled = now;
    }
    EXPECT_LT(m_server.counters.handled.load(), kRequests);
    EXPECT_LE(m_server.counters.maxQueued.load(),
              CCustomWorkSocket::kDefaultQueueLimit + kFrameHeaderSize + body.size());

    std::string reply = Frame(body);
    reply[8] = '\x02';
    for (int i = 0; i < kRequests; ++i) {
        const std::string got = peer.Read(reply.size());
        size_t differ = 0;
        while (differ < std::min(got.size(), reply.size()) && got[differ] == reply[differ]) {
            ++differ;
        }
        ASSERT_TRUE(got == reply) << "reply " << i << " size " << got.size() << " differs at " << differ;
    }
    sender.join();
    EXPECT_FALSE(peer.ClosedByServer());
}

// A connection must shake hands within the idle time; one that did may stay silent.
TEST(ServerSocketIdle, AConnectionWithoutHandshakeIsClosedAfterTheIdleTime) {
    CEchoServer server;
    server.SetPort(0);
    server.SetClientIdleAfter(200);
    ASSERT_TRUE(server.Start());
    struct Case {
        const char* name;
        std::string opening;
        bool closed;
    };
    const Case cases[] = {
        {"nothing sent", "", true},
        {"half a handshake", "TE", true},
        {"handshake done", "TEST", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPeer peer(server.LocalPort());
        ASSERT_TRUE(peer.Send(c.opening));
        peer.Read(1, c.closed ? 10000 : 1000);
        EXPECT_EQ(peer.ClosedByServer(), c.closed);
        if (!c.closed) {
            peer.Send(Frame("\x05ok"));
            EXPECT_EQ(peer.Read(8 + 3), Frame("\x06ok"));
        }
    }
}

namespace {

// Lowers the process's descriptor limit and takes every descriptor left, until it goes out of scope.
class CDescriptorDrought {
public:
    CDescriptorDrought() {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        const int lowest = dup(0);
        close(lowest);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, static_cast<rlim_t>(lowest) + 64);
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd = dup(0); fd >= 0; fd = dup(0)) {
            m_taken.push_back(fd);
        }
    }
    ~CDescriptorDrought() {
        for (const int fd : m_taken) {
            close(fd);
        }
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    CDescriptorDrought(const CDescriptorDrought&) = delete;
    CDescriptorDrought& operator=(const CDescriptorDrought&) = delete;

    // Gives one descriptor back, for a client socket of the test.
    void Release() {
        close(m_taken.back());
        m_taken.pop_back();
    }

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
};

}  // namespace

// Running out of descriptors fails accepts for a while but does not end the service: an idle connection
// is closed to make room, the waiting one is taken, and new ones are served once descriptors are back.
TEST(ServerSocketAccept, AnAcceptErrorDoesNotEndTheService) {
    CEchoServer server;
    server.SetPort(0);
    server.SetClientIdleAfter(300);
    ASSERT_TRUE(server.Start());
    CPeer idle(server.LocalPort());
    ASSERT_TRUE(idle.Send("TEST"));
    idle.Send(Frame("\x01x"));
    ASSERT_EQ(idle.Read(8 + 2), Frame("\x02x"));
    {
        CDescriptorDrought drought;
        drought.Release();
        CPeer waiting(server.LocalPort());
        ASSERT_TRUE(waiting.Connected());
        waiting.Send("TEST" + Frame("\x03y"));
        EXPECT_EQ(waiting.Read(8 + 2), Frame("\x04y"));
        idle.Read(1, 1000);
        EXPECT_TRUE(idle.ClosedByServer());
    }
    CPeer later(server.LocalPort());
    later.Send("TEST" + Frame("\x05z"));
    EXPECT_EQ(later.Read(8 + 2), Frame("\x06z"));
}
