#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/inet/socket/CustomQVServerClientSocket.h"
#include "base/inet/socket/CustomServerSocket.h"
#include "support/TestSupport.h"

using namespace kolib::inet::socket;

namespace {

constexpr uint32_t kTestMagic = 0x54534554u;  // "TEST"

// Echoes every frame back with the command plus one; counts disconnections.
class CEchoClient : public CCustomQVServerClientSocket {
public:
    explicit CEchoClient(std::atomic<int>& disconnects) : m_disconnects(disconnects) {}
    bool CheckMagic(uint32_t value) override { return value == kTestMagic; }
    void HandlePacket(uint8_t command, CPacketReader& reader) override {
        CDataPacket* packet = BeginPacket(static_cast<uint8_t>(command + 1));
        packet->WriteBytes(reader.Position(), reader.Remaining());
        SendPacket(packet);
    }
    void OnDisconnected() override { ++m_disconnects; }

private:
    std::atomic<int>& m_disconnects;
};

class CEchoServer : public CCustomServerSocket {
public:
    CEchoServer() { SetName("echo"); }
    ~CEchoServer() override { Stop(); }
    CCustomServerClientSocket* CreateClient(int socket, const sockaddr_in&) override {
        auto* client = new CEchoClient(disconnects);
        client->Attach(socket);
        return client;
    }
    std::atomic<int> disconnects{0};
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
