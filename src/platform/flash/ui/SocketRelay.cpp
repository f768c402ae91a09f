#include "platform/flash/ui/SocketRelay.h"

#include <libsoup/soup.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "base/Log.h"

namespace platform::flash {

namespace {

// How long a movie's socket may take to reach its port.
constexpr guint kConnectTimeoutSeconds = 10;

std::string RandomToken() {
    guint8 bytes[16];
    GRand* random = g_rand_new();  // seeded from /dev/urandom
    for (guint8& byte : bytes) {
        byte = static_cast<guint8>(g_rand_int(random));
    }
    g_rand_free(random);
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (const guint8 byte : bytes) {
        token += kHex[byte >> 4];
        token += kHex[byte & 15];
    }
    return token;
}

// One relayed socket: the page's WebSocket and the TCP connection to the movie's port. It lives until
// both are closed; every callback holds a reference.
class CRelayedSocket {
public:
    CRelayedSocket(SoupWebsocketConnection* socket, int port)
        : m_socket(SOUP_WEBSOCKET_CONNECTION(g_object_ref(socket))), m_port(port) {
        g_signal_connect(m_socket, "message", G_CALLBACK(OnSocketMessage), this);
        g_signal_connect(m_socket, "closed", G_CALLBACK(OnSocketClosed), this);
        GSocketClient* client = g_socket_client_new();
        // Only connecting has a time-out: the client's time-out stays on the socket it makes, so it is
        // taken off again once connected (see OnConnected).
        g_socket_client_set_timeout(client, kConnectTimeoutSeconds);
        Ref();
        g_socket_client_connect_to_host_async(client, "127.0.0.1", static_cast<guint16>(port), m_cancel,
                                              reinterpret_cast<GAsyncReadyCallback>(OnConnected), this);
        g_object_unref(client);
    }

private:
    ~CRelayedSocket() {
        g_signal_handlers_disconnect_by_data(m_socket, this);
        g_object_unref(m_socket);
        if (m_connection != nullptr) {
            g_object_unref(m_connection);
        }
        g_object_unref(m_cancel);
    }
    void Ref() { ++m_refs; }
    void Unref() {
        if (--m_refs == 0) {
            delete this;
        }
    }

    void CloseAll() {
        if (m_closing) {
            return;
        }
        m_closing = true;
        g_cancellable_cancel(m_cancel);
        if (m_connection != nullptr) {
            g_io_stream_close(G_IO_STREAM(m_connection), nullptr, nullptr);
        }
        if (soup_websocket_connection_get_state(m_socket) == SOUP_WEBSOCKET_STATE_OPEN) {
            soup_websocket_connection_close(m_socket, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
        }
    }

    static void OnConnected(GSocketClient* client, GAsyncResult* result, CRelayedSocket* self) {
        GError* error = nullptr;
        GSocketConnection* connection = g_socket_client_connect_to_host_finish(client, result, &error);
        if (connection == nullptr) {
            kolib::Log(kolib::kLogWarning, "flash socket relay: port %d: %s", self->m_port, error->message);
            g_error_free(error);
            self->CloseAll();
        } else if (self->m_closing) {
            g_object_unref(connection);
        } else {
            // A game sits quiet for minutes (a player in a menu) and still expects its socket.
            g_socket_set_timeout(g_socket_connection_get_socket(connection), 0);
            self->m_connection = connection;
            self->Write();
            self->Read();
        }
        self->Unref();
    }

    // The page's bytes go out one write at a time, in order.
    static void OnSocketMessage(SoupWebsocketConnection*, int type, GBytes* message, CRelayedSocket* self) {
        if (type != SOUP_WEBSOCKET_DATA_BINARY || self->m_closing) {
            return;
        }
        self->m_outgoing.push_back(g_bytes_ref(message));
        self->Write();
    }

    void Write() {
        if (m_writing || m_connection == nullptr || m_outgoing.empty() || m_closing) {
            return;
        }
        m_writing = true;
        GBytes* bytes = m_outgoing.front();
        Ref();
        g_output_stream_write_all_async(g_io_stream_get_output_stream(G_IO_STREAM(m_connection)),
                                        g_bytes_get_data(bytes, nullptr), g_bytes_get_size(bytes),
                                        G_PRIORITY_DEFAULT, m_cancel,
                                        reinterpret_cast<GAsyncReadyCallback>(OnWritten), this);
    }

    static void OnWritten(GOutputStream* stream, GAsyncResult* result, CRelayedSocket* self) {
        GError* error = nullptr;
        const bool ok = g_output_stream_write_all_finish(stream, result, nullptr, &error);
        g_clear_error(&error);
        self->m_writing = false;
        if (!self->m_outgoing.empty()) {
            g_bytes_unref(self->m_outgoing.front());
            self->m_outgoing.pop_front();
        }
        if (!ok) {
            self->CloseAll();
        } else {
            self->Write();
        }
        self->Unref();
    }

    void Read() {
        Ref();
        g_input_stream_read_bytes_async(g_io_stream_get_input_stream(G_IO_STREAM(m_connection)), 64 * 1024,
                                        G_PRIORITY_DEFAULT, m_cancel,
                                        reinterpret_cast<GAsyncReadyCallback>(OnRead), this);
    }

    static void OnRead(GInputStream* stream, GAsyncResult* result, CRelayedSocket* self) {
        GError* error = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(stream, result, &error);
        g_clear_error(&error);
        if (bytes == nullptr || g_bytes_get_size(bytes) == 0 || self->m_closing) {
            self->CloseAll();  // the port closed, failed, or the page went
        } else if (soup_websocket_connection_get_state(self->m_socket) == SOUP_WEBSOCKET_STATE_OPEN) {
            soup_websocket_connection_send_message(self->m_socket, SOUP_WEBSOCKET_DATA_BINARY, bytes);
            self->Read();
        }
        if (bytes != nullptr) {
            g_bytes_unref(bytes);
        }
        self->Unref();
    }

    static void OnSocketClosed(SoupWebsocketConnection*, CRelayedSocket* self) {
        self->CloseAll();
        for (GBytes* bytes : self->m_outgoing) {
            g_bytes_unref(bytes);
        }
        self->m_outgoing.clear();
        self->Unref();  // the reference of the open WebSocket
    }

    SoupWebsocketConnection* m_socket;
    GSocketConnection* m_connection = nullptr;
    GCancellable* m_cancel = g_cancellable_new();
    std::deque<GBytes*> m_outgoing;
    int m_port;
    int m_refs = 1;  // the open WebSocket's
    bool m_writing = false;
    bool m_closing = false;
};

}  // namespace

CSocketRelay& CSocketRelay::Instance() {
    static CSocketRelay relay;
    return relay;
}

bool CSocketRelay::Start() {
    if (m_server != nullptr) {
        return true;
    }
    m_server = soup_server_new(nullptr, nullptr);
    m_token = RandomToken();
    soup_server_add_websocket_handler(m_server, nullptr, nullptr, nullptr, OnWebSocket, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(m_server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        kolib::LogError(0, "flash socket relay: cannot listen on loopback: %s", error->message);
        g_error_free(error);
        g_clear_object(&m_server);
        return false;
    }
    GSList* uris = soup_server_get_uris(m_server);
    const int port = uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    m_prefix = "ws://127.0.0.1:" + std::to_string(port) + "/" + m_token + "/";
    kolib::Log(kolib::kLogInfo, "flash socket relay: listening on 127.0.0.1:%d", port);
    return true;
}

void CSocketRelay::OnWebSocket(SoupServer*, SoupServerMessage*, const char* path,
                               SoupWebsocketConnection* connection, void* data) {
    auto* self = static_cast<CSocketRelay*>(data);
    const std::string expected = "/" + self->m_token + "/";
    const std::string asked = path != nullptr ? path : "";
    const int port = asked.starts_with(expected) ? std::atoi(asked.c_str() + expected.size()) : 0;
    if (port <= 0 || self->m_ports.count(port) == 0) {
        kolib::Log(kolib::kLogWarning, "flash socket relay: refused a connection to %s",
                   asked.starts_with(expected) ? asked.c_str() + expected.size() : "a wrong address");
        soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION, nullptr);
        return;
    }
    new CRelayedSocket(connection, port);
}

}  // namespace platform::flash
