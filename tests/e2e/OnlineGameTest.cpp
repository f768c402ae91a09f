// A movie that plays online, under the real Flash control: its Socket and XMLSocket reach game servers of
// the test's own on other loopback addresses wherever a socket policy grants them, as the Flash player
// allowed (the master policy on port 843, else the port's own), and fail at once everywhere else, with
// nothing they write reaching the refused server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "embed/FlashEvents.h"
#include "embed/ui/ShockwaveFlash.h"
#include "platform/flash/ui/FlashServices.h"
#include "platform/flash/ui/HttpBridge.h"
#include "platform/flash/ui/ReachGate.h"
#include "platform/ui/Toolkit.h"
#include "support/NginxServer.h"
#include "support/ProbeWindow.h"
#include "support/ScopedLogCapture.h"
#include "support/TestSupport.h"

namespace {

using display_test::CProbeWindow;
using display_test::kFlashId;
using platform::ui::Rect;

constexpr char kPolicyRequest[] = "<policy-file-request/>";  // and its zero byte

// A server on `address`:`port` (0: a port the system picks) that answers a policy request with `policy`
// (none when empty) and, as a game server, every line (ended by "\n" or a zero byte) with "echo:" and the
// line, ended the same way. It keeps what arrived that was not a policy request.
class CGameServer {
public:
    CGameServer(const std::string& address, int port, std::string policy, bool game)
        : m_policy(std::move(policy)), m_game(game) {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &where.sin_addr);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            listen(m_listener, 8) != 0) {
            close(m_listener);
            m_listener = -1;
            return;
        }
        socklen_t length = sizeof where;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&where), &length);
        m_port = ntohs(where.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CGameServer() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_listener >= 0) {
            close(m_listener);
        }
    }
    bool Listening() const { return m_listener >= 0; }
    int Port() const { return m_port; }
    std::string Received() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    int PolicyRequests() const { return m_policyRequests; }
    int Connections() const { return m_connections; }

private:
    void Serve() {
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        std::map<int, std::string> buffers;
        while (!m_stop) {
            if (poll(fds.data(), fds.size(), 50) <= 0) {
                continue;
            }
            for (size_t i = 0; i < fds.size(); ++i) {
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                    continue;
                }
                if (fds[i].fd == m_listener) {
                    const int connection = accept(m_listener, nullptr, nullptr);
                    if (connection >= 0) {
                        ++m_connections;
                        fds.push_back({connection, POLLIN, 0});
                    }
                    continue;
                }
                char piece[4096];
                const ssize_t got = recv(fds[i].fd, piece, sizeof piece, 0);
                if (got <= 0 ||
                    !Handle(fds[i].fd, buffers[fds[i].fd], std::string(piece, static_cast<size_t>(got)))) {
                    close(fds[i].fd);
                    buffers.erase(fds[i].fd);
                    fds.erase(fds.begin() + static_cast<long>(i));
                    --i;
                }
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            close(fds[i].fd);
        }
    }

    // False when the connection is done with.
    bool Handle(int connection, std::string& buffer, const std::string& arrived) {
        buffer += arrived;
        if (buffer.compare(0, std::string::npos, kPolicyRequest,
                           std::min(buffer.size(), sizeof kPolicyRequest)) == 0) {
            if (buffer.size() < sizeof kPolicyRequest) {
                return true;  // more of the request to come
            }
            ++m_policyRequests;
            buffer.erase(0, sizeof kPolicyRequest);
            if (!m_policy.empty()) {
                send(connection, m_policy.c_str(), m_policy.size() + 1, MSG_NOSIGNAL);
                return false;  // a policy server closes after its answer
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received += buffer;
        }
        if (!m_game) {
            buffer.clear();
            return true;
        }
        size_t end;
        while ((end = buffer.find_first_of(std::string("\n\0", 2))) != std::string::npos) {
            const std::string answer = "echo:" + buffer.substr(0, end) + buffer[end];
            send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            buffer.erase(0, end + 1);
        }
        return true;
    }

    std::string m_policy;
    bool m_game;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_policyRequests{0};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    std::string m_received;
    std::thread m_thread;
};

std::string Policy(const std::string& domain, const std::string& ports, const std::string& extra = "") {
    return "<?xml version=\"1.0\"?><cross-domain-policy>" + extra + "<allow-access-from domain=\"" + domain +
           "\" to-ports=\"" + ports + "\"/></cross-domain-policy>";
}

class GameSocket : public testing::Test {
protected:
    void SetUp() override {
        kolib::InstallLogFileSinkFromEnvironment();  // LAUNCHER_LOG=file keeps the control's log
        ASSERT_TRUE(window.CreateWindow({Rect{100, 100, 320, 240}, "online probe"}));
        window.Show();
        ASSERT_TRUE(flash.Create("", true, Rect{0, 0, 320, 240}, &window, kFlashId));
        const std::string movie =
            testing_support::ReadFile(std::string(PROBE_MOVIE_DIR) + "/online_probe.swf");
        ASSERT_TRUE(embed::LoadMovieFromMemory(&flash, reinterpret_cast<const uint8_t*>(movie.data()),
                                               static_cast<uint32_t>(movie.size())));
        ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());
    }
    void Call(const std::vector<std::string>& args) {
        std::string xml = "<invoke name=\"ClientCallJs\"><arguments>";
        for (const std::string& arg : args) {
            xml += "<string>" + arg + "</string>";
        }
        flash.CallFunction(xml + "</arguments></invoke>");
    }
    // The movie's first report of `what` for socket `id` ("connected", "error", "closed", "data").
    std::string Outcome(const std::string& id, uint32_t timeoutMs = 20000) {
        const std::string call = window.WaitFor("</string><string>" + id + "</string>", timeoutMs);
        for (const char* what : {"connected", "error", "closed", "data"}) {
            if (call.find(std::string("<string>") + what + "</string>") != std::string::npos) {
                return what;
            }
        }
        return call.empty() ? "nothing" : call;
    }
    std::string Echo(const std::string& id, const std::string& line, uint32_t timeoutMs = 10000) {
        Call({"send", id, line});
        const std::string answer = "<string>" + id + "</string><string>echo:" + line + "</string>";
        return window.WaitFor(answer, timeoutMs).empty() ? "no echo" : "echo";
    }

    platform::flash::FlashServices services;
    CProbeWindow window;
    embed::CShockwaveFlash flash{services};
};

// An online game logs in on one server whose master policy grants it, chats on a second socket (an
// XMLSocket) on the same host, and holds a third to another server that serves its policy on the game
// port itself; all three at once.
TEST_F(GameSocket, ReachesGameServersThatGrantItByPolicy) {
    services.Gate().AddOperatorAddress(
        "http://127.0.0.1:1/");  // the operator's host is local: so may be games
    CGameServer login("127.0.0.3", 0, "", true);
    CGameServer chat("127.0.0.3", 0, "", true);
    ASSERT_TRUE(login.Listening() && chat.Listening());
    const std::string ports = std::to_string(login.Port()) + "," + std::to_string(chat.Port());
    CGameServer master("127.0.0.3", 843, Policy("127.0.0.1", ports), false);
    if (!master.Listening()) {
        GTEST_SKIP() << "port 843 cannot be bound here (not root): the master policy cases need it";
    }
    CGameServer world("127.0.0.4", 0, Policy("*", "*"), true);  // its policy on the game port
    ASSERT_TRUE(world.Listening());

    Call({"open", "login", "socket", "127.0.0.3", std::to_string(login.Port())});
    Call({"open", "chat", "xml", "127.0.0.3", std::to_string(chat.Port())});
    Call({"open", "world", "socket", "127.0.0.4", std::to_string(world.Port())});
    EXPECT_EQ(Outcome("login"), "connected");
    EXPECT_EQ(Outcome("chat"), "connected");
    EXPECT_EQ(Outcome("world"), "connected");
    EXPECT_EQ(Echo("login", "login player1 secret"), "echo");
    EXPECT_EQ(Echo("chat", "你好, world"), "echo");
    EXPECT_EQ(Echo("world", "enter 7"), "echo");
    EXPECT_EQ(Echo("login", "move 3 4"), "echo");
    EXPECT_GE(master.PolicyRequests(), 1);
    EXPECT_EQ(login.PolicyRequests(), 0) << "the master's grant is enough";
    EXPECT_GE(world.PolicyRequests(), 1);
    EXPECT_NE(login.Received().find("login player1 secret\nmove 3 4\n"), std::string::npos)
        << login.Received();
    EXPECT_NE(chat.Received().find(std::string("你好, world\0", sizeof("你好, world"))), std::string::npos);
    EXPECT_NE(world.Received().find("enter 7\n"), std::string::npos);
}

// Where no policy grants the socket, the movie gets an IO error at once and the server nothing the
// movie wrote: no policy at all, a policy for another port, one for another domain, one whose site
// control permits only the master.
TEST_F(GameSocket, IsRefusedWhereNoPolicyGrantsIt) {
    services.Gate().AddOperatorAddress("http://127.0.0.1:1/");
    struct Case {
        const char* what;
        const char* address;
        std::string masterPolicy;  // on port 843; none when empty
        std::string ownPolicy;     // on the game port; none when empty
    };
    const Case cases[] = {
        {"no policy anywhere", "127.0.0.5", "", ""},
        {"a policy for another port", "127.0.0.6", Policy("*", "1-2"), Policy("*", "3")},
        {"a policy for another domain", "127.0.0.7", "", Policy("other.example", "*")},
        {"master only", "127.0.0.8",
         Policy("*", "1", "<site-control permitted-cross-domain-policies=\"master-only\"/>"),
         Policy("*", "*")},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameServer game(c.address, 0, c.ownPolicy, true);
        ASSERT_TRUE(game.Listening());
        std::unique_ptr<CGameServer> master;
        if (!c.masterPolicy.empty()) {
            master = std::make_unique<CGameServer>(c.address, 843, c.masterPolicy, false);
            if (!master->Listening()) {
                GTEST_SKIP() << "port 843 cannot be bound here (not root)";
            }
        }
        const std::string name = "r" + std::to_string(++id);
        Call({"open", name, "socket", c.address, std::to_string(game.Port())});
        EXPECT_EQ(Outcome(name), "error");
        Call({"send", name, "login player1 secret"});
        CProbeWindow::RunEventsThroughout(300);
        EXPECT_EQ(game.Received().find("login"), std::string::npos) << game.Received();
        EXPECT_EQ(game.Connections(), game.PolicyRequests()) << "only policy requests reached the server";
    }
}

// A game reads its server from a list it downloads from the operator, as many do, and plays there.
TEST_F(GameSocket, ReachesAServerTheMovieLearnsAtRunTime) {
    testing_support::CTempDir site;
    CGameServer game("127.0.0.9", 0, Policy("*", "*"), true);
    ASSERT_TRUE(game.Listening());
    testing_support::WriteFile(site / "servers.txt", "127.0.0.9:" + std::to_string(game.Port()) + "\n");
    integration::CNginxServer nginx;
    std::string error;
    ASSERT_TRUE(nginx.Start(site.Path(), error)) << error;
    services.Gate().AddOperatorAddress(nginx.Url(""));
    Call({"list", nginx.Url("servers.txt"), "listed", "socket"});
    EXPECT_EQ(Outcome("listed"), "connected");
    EXPECT_EQ(Echo("listed", "hello"), "echo");
}

// A movie's "javascript:" address runs nothing in the player's page, whichever window it names.
TEST_F(GameSocket, AMoviesScriptAddressRunsNothingInThePage) {
    testing_support::CScopedLogCapture log;
    for (const char* target : {"_self", "_top", "_parent"}) {
        Call(
            {"navigate",
             std::string("javascript:window.webkit.messageHandlers.flashHost.postMessage({kind: 'log', text: "
                         "'injected script ran in ") +
                 target + "'})",
             target});
        ASSERT_FALSE(window.WaitFor(std::string("<string>navigated</string><string>") + target).empty());
    }
    CProbeWindow::RunEventsThroughout(1500);
    std::string texts;
    for (const std::string& text : log.Texts()) {
        texts += text + "\n";
    }
    EXPECT_EQ(texts.find("injected script ran"), std::string::npos) << texts;
    EXPECT_NE(texts.find("page policy stopped"), std::string::npos)
        << "the movie's addresses never reached the page";
}

// An HTTP server of the test's own on 127.0.0.12 that answers every request with a status line and
// headers, then its body: `trickle` sends one byte every 200 ms of a body announced as 1000 bytes,
// otherwise `size` bytes at once with no length announced.
class CAwkwardHttpServer {
public:
    CAwkwardHttpServer(bool trickle, size_t size) : m_trickle(trickle), m_size(size) {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.12", &where.sin_addr);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            listen(m_listener, 4) != 0) {
            return;
        }
        socklen_t length = sizeof where;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&where), &length);
        m_port = ntohs(where.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CAwkwardHttpServer() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        close(m_listener);
    }
    std::string Url() const { return "http://127.0.0.12:" + std::to_string(m_port) + "/servers.txt"; }

private:
    void Serve() {
        pollfd waiting{m_listener, POLLIN, 0};
        while (!m_stop && poll(&waiting, 1, 50) <= 0) {
        }
        if (m_stop) {
            return;
        }
        const int connection = accept(m_listener, nullptr, nullptr);
        char request[4096];
        [[maybe_unused]] const ssize_t got = recv(connection, request, sizeof request, 0);
        const std::string head = m_trickle ? "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n"
                                           : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        send(connection, head.data(), head.size(), MSG_NOSIGNAL);
        if (!m_trickle) {
            const std::string body(m_size, 'x');
            send(connection, body.data(), body.size(), MSG_NOSIGNAL);
            shutdown(connection, SHUT_WR);
        }
        for (int sent = 0; !m_stop && m_trickle && sent < 1000; ++sent) {
            send(connection, "x", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(connection);
    }

    bool m_trickle;
    size_t m_size;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A movie's HTTP answer that trickles past the exchange's time, or runs past the largest answer, ends
// with an IO error in the movie instead of holding the request open or the whole answer in memory.
TEST_F(GameSocket, AnHttpAnswerEndsWithinItsTimeAndSize) {
    flash.Control().HttpBridge().SetLimits(1024 * 1024, 3);
    const struct {
        const char* what;
        bool trickle;
        size_t size;
    } cases[] = {{"trickling", true, 0}, {"too large", false, 3 * 1024 * 1024}};
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAwkwardHttpServer server(c.trickle, c.size);
        services.Gate().AddOperatorAddress(server.Url());
        const std::string name = "h" + std::to_string(++id);
        Call({"list", server.Url(), name, "socket"});
        const std::string outcome = window.WaitFor("</string><string>" + name + "</string>", 15000);
        EXPECT_NE(outcome.find("<string>error</string>"), std::string::npos) << outcome;
        EXPECT_NE(outcome.find("list: "), std::string::npos) << outcome;
    }
}

// Without an operator host on loopback, a loopback game server is not even asked for its policy.
TEST(GameSocketAlone, ReachesNoLoopbackServerWhenNoOperatorHostIsLocal) {
    platform::flash::FlashServices services;
    CProbeWindow window;
    embed::CShockwaveFlash flash{services};
    ASSERT_TRUE(window.CreateWindow({Rect{100, 100, 320, 240}, "online probe"}));
    window.Show();
    ASSERT_TRUE(flash.Create("", true, Rect{0, 0, 320, 240}, &window, kFlashId));
    services.Gate().AddOperatorAddress("http://198.51.100.7/");
    CGameServer game("127.0.0.10", 0, Policy("*", "*"), true);
    ASSERT_TRUE(game.Listening());
    const std::string movie = testing_support::ReadFile(std::string(PROBE_MOVIE_DIR) + "/online_probe.swf");
    ASSERT_TRUE(embed::LoadMovieFromMemory(&flash, reinterpret_cast<const uint8_t*>(movie.data()),
                                           static_cast<uint32_t>(movie.size())));
    ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());
    flash.CallFunction(
        "<invoke name=\"ClientCallJs\"><arguments><string>open</string><string>local</string>"
        "<string>socket</string><string>127.0.0.10</string><string>" +
        std::to_string(game.Port()) + "</string></arguments></invoke>");
    const std::string outcome = window.WaitFor("<string>local</string>", 20000);
    EXPECT_NE(outcome.find("<string>error</string>"), std::string::npos) << outcome;
    EXPECT_EQ(game.Connections(), 0);
}

}  // namespace
