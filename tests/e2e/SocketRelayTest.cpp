// The Flash control's socket relay between a WebSocket client (libsoup's, standing in for the player's)
// and a TCP server on a loopback port, without a display: large and split messages, order, each side
// closing, and what the WebSocket negotiates.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/flash/ui/SocketRelay.h"

namespace {

using platform::flash::CSocketRelay;

// Bytes that show where they came from: a shifted or lost piece breaks the pattern.
std::string Pattern(size_t length, unsigned seed) {
    std::string out(length, '\0');
    unsigned value = seed * 2654435761u + 1;
    for (char& c : out) {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 16);
    }
    return out;
}

// A TCP server on a loopback port that serves one connection on a thread of its own with `serve`.
class PortServer {
public:
    explicit PortServer(std::function<void(int)> serve) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(listen(m_listener, 4), 0);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, serve = std::move(serve)] {
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd >= 0) {
                m_client = fd;
                serve(fd);
                m_client = -1;
                close(fd);
            }
        });
    }
    // A test that failed half-way leaves the thread waiting for bytes: both sockets are shut to end it.
    ~PortServer() {
        shutdown(m_listener, SHUT_RDWR);
        const int client = m_client;
        if (client >= 0) {
            shutdown(client, SHUT_RDWR);
        }
        m_thread.join();
        close(m_listener);
    }
    int Port() const { return m_port; }

private:
    int m_listener = -1;
    std::atomic<int> m_client{-1};
    int m_port = 0;
    std::thread m_thread;
};

bool WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ReadToEnd(int fd) {
    std::string out;
    char chunk[65536];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) {
        out.append(chunk, static_cast<size_t>(n));
    }
    return out;
}

// The page's side: a WebSocket to `relay` for a port, run on this thread's main loop.
class Page {
public:
    Page(CSocketRelay& relay, int port) {
        relay.AllowPort(port);
        const std::string address = relay.Prefix() + std::to_string(port);
        SoupSession* session = soup_session_new();
        SoupMessage* message = soup_message_new("GET", address.c_str());
        soup_session_websocket_connect_async(
            session, message, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                auto* self = static_cast<Page*>(data);
                self->m_socket =
                    soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &self->m_error);
                self->m_connecting = false;
                if (self->m_socket != nullptr) {
                    // The relay sends megabytes in one message, as the web engine takes them.
                    soup_websocket_connection_set_max_incoming_payload_size(self->m_socket, 0);
                    g_signal_connect(self->m_socket, "message", G_CALLBACK(OnMessage), self);
                    g_signal_connect(self->m_socket, "closed", G_CALLBACK(OnClosed), self);
                }
            },
            this);
        g_object_unref(message);
        g_object_unref(session);
        RunUntil([this] { return !m_connecting; }, 10);
    }
    ~Page() {
        if (m_socket != nullptr) {
            g_signal_handlers_disconnect_by_data(m_socket, this);
            g_object_unref(m_socket);
        }
        g_clear_error(&m_error);
    }
    bool Open() const { return m_socket != nullptr; }
    SoupWebsocketConnection* Socket() const { return m_socket; }
    void Send(const std::string& bytes) {
        soup_websocket_connection_send_binary(m_socket, bytes.data(), bytes.size());
    }
    void Close() { soup_websocket_connection_close(m_socket, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr); }
    const std::string& Received() const { return m_received; }
    bool Closed() const { return m_closed; }

    // Runs the main loop until `done` holds or `seconds` pass; answers `done`.
    static bool RunUntil(const std::function<bool()>& done, int seconds) {
        const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
        while (!done() && g_get_monotonic_time() < end) {
            if (!g_main_context_iteration(nullptr, FALSE)) {
                g_usleep(1000);
            }
        }
        return done();
    }

private:
    static void OnMessage(SoupWebsocketConnection*, int, GBytes* message, Page* self) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(message, &size));
        self->m_received.append(data, size);
    }
    static void OnClosed(SoupWebsocketConnection*, Page* self) { self->m_closed = true; }

    SoupWebsocketConnection* m_socket = nullptr;
    GError* m_error = nullptr;
    bool m_connecting = true;
    bool m_closed = false;
    std::string m_received;
};

class SocketRelay : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_relay.Start()); }

    CSocketRelay m_relay;
};

// Messages of every size the player sends, a large one among them, come back whole and in order through a
// port that echoes them; the port's bytes reach the page in as many messages as the relay chose.
TEST_F(SocketRelay, CarriesLargeAndSmallMessagesBothWaysInOrder) {
    PortServer echo([](int fd) {
        char chunk[100000];  // an odd size: the echo splits the bytes differently from the page
        for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) {
            if (!WriteAll(fd, std::string(chunk, static_cast<size_t>(n)))) {
                return;
            }
        }
    });
    Page page(m_relay, echo.Port());
    ASSERT_TRUE(page.Open());
    std::string sent;
    const size_t sizes[] = {1, 300 * 1024, 6 * 1024 * 1024 + 7, 17, 65536};
    unsigned seed = 0;
    for (const size_t size : sizes) {
        const std::string piece = Pattern(size, ++seed);
        page.Send(piece);
        sent += piece;
    }
    ASSERT_TRUE(Page::RunUntil([&] { return page.Received().size() >= sent.size() || page.Closed(); }, 30))
        << page.Received().size() << " of " << sent.size() << " bytes came back";
    EXPECT_FALSE(page.Closed());
    EXPECT_EQ(page.Received().size(), sent.size());
    EXPECT_TRUE(page.Received() == sent) << "the bytes came back changed or out of order";
    page.Close();
    EXPECT_TRUE(Page::RunUntil([&] { return page.Closed(); }, 10));
}

// When the port sends its last bytes and closes, the page gets every byte, then its socket closes.
TEST_F(SocketRelay, APortThatClosesAfterSendingLosesNothing) {
    const std::string file = Pattern(9 * 1024 * 1024 + 3, 7);
    PortServer server([&](int fd) { WriteAll(fd, file); });
    Page page(m_relay, server.Port());
    ASSERT_TRUE(page.Open());
    ASSERT_TRUE(Page::RunUntil([&] { return page.Closed(); }, 30)) << page.Received().size();
    EXPECT_EQ(page.Received().size(), file.size());
    EXPECT_TRUE(page.Received() == file);
}

// When the page sends its last bytes and closes at once, the port reads every byte, then its end.
TEST_F(SocketRelay, APageThatClosesAfterSendingLosesNothing) {
    const std::string upload = Pattern(3 * 1024 * 1024 + 11, 9);
    std::string arrived;
    bool ended = false;
    {
        PortServer server([&](int fd) {
            arrived = ReadToEnd(fd);
            ended = true;
        });
        Page page(m_relay, server.Port());
        ASSERT_TRUE(page.Open());
        page.Send(upload.substr(0, 1000));
        page.Send(upload.substr(1000));
        page.Close();
        Page::RunUntil([&] { return page.Closed(); }, 10);
        // The server thread ends when the relay closes the port; the server's destructor waits for it.
        Page::RunUntil([&] { return ended; }, 20);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(arrived.size(), upload.size());
    EXPECT_TRUE(arrived == upload);
}

// The relay offers no compression: on loopback it would only cost both processes time.
TEST_F(SocketRelay, NegotiatesNoCompression) {
    PortServer server([](int fd) { ReadToEnd(fd); });
    Page page(m_relay, server.Port());
    ASSERT_TRUE(page.Open());
    EXPECT_EQ(soup_websocket_connection_get_extensions(page.Socket()), nullptr);
    page.Close();
    Page::RunUntil([&] { return page.Closed(); }, 10);
}

// A port the host did not allow is refused: the page's socket closes without a byte.
TEST_F(SocketRelay, RefusesAPortNotAllowed) {
    const std::string address = m_relay.Prefix() + "1";
    SoupSession* session = soup_session_new();
    SoupMessage* message = soup_message_new("GET", address.c_str());
    struct Outcome {
        SoupWebsocketConnection* socket = nullptr;
        bool done = false;
    } outcome;
    soup_session_websocket_connect_async(
        session, message, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Outcome*>(data);
            out->socket = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, nullptr);
            out->done = true;
        },
        &outcome);
    ASSERT_TRUE(Page::RunUntil([&] { return outcome.done; }, 10));
    if (outcome.socket != nullptr) {
        SoupWebsocketConnection* socket = outcome.socket;
        Page::RunUntil(
            [&] { return soup_websocket_connection_get_state(socket) == SOUP_WEBSOCKET_STATE_CLOSED; }, 10);
        EXPECT_EQ(soup_websocket_connection_get_state(socket), SOUP_WEBSOCKET_STATE_CLOSED);
        EXPECT_EQ(soup_websocket_connection_get_close_code(socket), SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION);
        g_object_unref(socket);
    }
    g_object_unref(message);
    g_object_unref(session);
}

}  // namespace
