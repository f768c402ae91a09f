#include "platform/flash/ui/SocketRelay.h"

#include <libsoup/soup.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "base/Log.h"
#include "base/string/RandomHex.h"
#include "platform/flash/ui/SocketGate.h"

namespace platform::flash {

namespace {

// How long a movie's socket may take to reach its port.
constexpr guint kConnectTimeoutSeconds = 10;

// Bytes from the port reach the page in messages as large as what has arrived, up to this: every message
// costs the web engine and the player a fixed amount of work, and a game's files come in megabytes.
constexpr gsize kMaxMessageToPage = 4 * 1024 * 1024;
// The largest message the page may send. The player sends what the movie wrote during one frame as one
// message; the WebSocket default (128 KB) would close the socket of a movie that uploads more.
constexpr guint64 kMaxMessageFromPage = 64 * 1024 * 1024;

struct BytesRelease {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesHandle = std::unique_ptr<GBytes, BytesRelease>;

// One relayed socket: the page's WebSocket and the connection to where the movie's socket goes (a game
// server, or the file service inside the process). What one side sent before it closed still reaches the
// other, then the other is closed too. It lives until both are closed; every callback holds a reference.
class CRelayedSocket {
public:
    // The page's socket, relayed once ConnectTo gives it its destination (`what` names it in the log);
    // what the page sends meanwhile waits for it.
    CRelayedSocket(SoupWebsocketConnection* socket, std::string what)
        : m_socket(SOUP_WEBSOCKET_CONNECTION(g_object_ref(socket))), m_what(std::move(what)) {
        soup_websocket_connection_set_max_incoming_payload_size(m_socket, kMaxMessageFromPage);
        g_signal_connect(m_socket, "message", G_CALLBACK(OnSocketMessage), this);
        g_signal_connect(m_socket, "closed", G_CALLBACK(OnSocketClosed), this);
    }

    void ConnectTo(GSocketConnectable* destination) {
        GSocketClient* client = g_socket_client_new();
        // Only connecting has a time-out: the client's time-out stays on the socket it makes, so it is
        // taken off again once connected (see OnConnected).
        g_socket_client_set_timeout(client, kConnectTimeoutSeconds);
        g_socket_client_set_enable_proxy(client, FALSE);  // the address decided on is the one reached
        Ref();
        g_socket_client_connect_async(client, destination, m_portCancel,
                                      reinterpret_cast<GAsyncReadyCallback>(OnConnected), this);
        g_object_unref(client);
    }

    // Relays through a connection made inside the process (a descriptor this socket then owns; -1: none
    // could be made, and the page's socket is closed).
    void UseDescriptor(int descriptor) {
        GSocket* socket = descriptor >= 0 ? g_socket_new_from_fd(descriptor, nullptr) : nullptr;
        if (socket == nullptr) {
            if (descriptor >= 0) {
                close(descriptor);
            }
            kolib::Log(kolib::kLogWarning, "flash socket relay: %s: no connection could be made",
                       m_what.c_str());
            EndPort();
            return;
        }
        Connected(g_socket_connection_factory_create_connection(socket));
        g_object_unref(socket);  // the connection holds it
    }

private:
    ~CRelayedSocket() {
        g_signal_handlers_disconnect_by_data(m_socket, this);
        g_object_unref(m_socket);
        if (m_connection != nullptr) {
            g_object_unref(m_connection);
        }
        g_object_unref(m_portCancel);
        g_object_unref(m_readCancel);
    }
    void Ref() { ++m_refs; }
    void Unref() {
        if (--m_refs == 0) {
            delete this;
        }
    }

    // The port closed, failed or could not be reached: what it sent is on its way to the page, which is
    // closed after it; what the page still had for the port is dropped.
    void EndPort() {
        if (m_portEnded) {
            return;
        }
        m_portEnded = true;
        g_cancellable_cancel(m_portCancel);
        g_cancellable_cancel(m_readCancel);
        CloseConnection();
        if (soup_websocket_connection_get_state(m_socket) == SOUP_WEBSOCKET_STATE_OPEN) {
            soup_websocket_connection_close(m_socket, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
        }
    }

    // Closes the socket itself, whatever operation is still under way on its streams.
    void CloseConnection() {
        if (m_connection != nullptr && !m_connectionClosed) {
            m_connectionClosed = true;
            g_socket_close(g_socket_connection_get_socket(m_connection), nullptr);
        }
    }

    static void OnConnected(GSocketClient* client, GAsyncResult* result, CRelayedSocket* self) {
        GError* error = nullptr;
        GSocketConnection* connection = g_socket_client_connect_finish(client, result, &error);
        if (connection == nullptr) {
            kolib::Log(kolib::kLogWarning, "flash socket relay: %s: %s", self->m_what.c_str(),
                       error->message);
            g_error_free(error);
            self->EndPort();
        } else {
            self->Connected(connection);
        }
        self->Unref();
    }

    // Takes over `connection` and relays through it.
    void Connected(GSocketConnection* connection) {
        if (m_portEnded) {
            g_object_unref(connection);
            return;
        }
        GSocket* socket = g_socket_connection_get_socket(connection);
        // A game sits quiet for minutes (a player in a menu) and still expects its socket.
        g_socket_set_timeout(socket, 0);
        // A movie's requests are small and each waits for its answer: none may wait for more bytes (a
        // connection inside the process has no such option, and needs none).
        if (g_socket_get_family(socket) != G_SOCKET_FAMILY_UNIX) {
            g_socket_set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
        }
        m_connection = connection;
        Write();
        if (!m_pageClosed) {
            Read();
        }
    }

    // The page's bytes go out one write at a time, in order.
    static void OnSocketMessage(SoupWebsocketConnection*, int type, GBytes* message, CRelayedSocket* self) {
        if (type != SOUP_WEBSOCKET_DATA_BINARY || self->m_portEnded) {
            return;
        }
        self->m_outgoing.emplace_back(g_bytes_ref(message));
        self->Write();
    }

    void Write() {
        if (m_writing || m_connection == nullptr || m_portEnded) {
            return;
        }
        if (m_outgoing.empty()) {
            if (m_pageClosed) {
                CloseConnection();  // everything the page sent has been written
            }
            return;
        }
        m_writing = true;
        GBytes* bytes = m_outgoing.front().get();
        Ref();
        g_output_stream_write_all_async(g_io_stream_get_output_stream(G_IO_STREAM(m_connection)),
                                        g_bytes_get_data(bytes, nullptr), g_bytes_get_size(bytes),
                                        G_PRIORITY_DEFAULT, m_portCancel,
                                        reinterpret_cast<GAsyncReadyCallback>(OnWritten), this);
    }

    static void OnWritten(GOutputStream* stream, GAsyncResult* result, CRelayedSocket* self) {
        GError* error = nullptr;
        const bool ok = g_output_stream_write_all_finish(stream, result, nullptr, &error);
        g_clear_error(&error);
        self->m_writing = false;
        if (!self->m_outgoing.empty()) {
            self->m_outgoing.pop_front();
        }
        if (!ok) {
            self->EndPort();
        } else {
            self->Write();
        }
        self->Unref();
    }

    void Read() {
        if (!m_buffer) {
            m_buffer.reset(new guint8[kMaxMessageToPage]);  // pages are touched only as bytes arrive
        }
        Ref();
        g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(m_connection)), m_buffer.get(),
                                  kMaxMessageToPage, G_PRIORITY_DEFAULT, m_readCancel,
                                  reinterpret_cast<GAsyncReadyCallback>(OnRead), this);
    }

    static void OnRead(GInputStream* stream, GAsyncResult* result, CRelayedSocket* self) {
        GError* error = nullptr;
        const gssize length = g_input_stream_read_finish(stream, result, &error);
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        if (self->m_pageClosed || self->m_portEnded) {
            // Nothing more goes to a page that is gone; the port is closed once the page's bytes are out.
        } else if (length <= 0) {
            if (!cancelled) {
                self->EndPort();  // the port closed or failed
            }
        } else {
            // The WebSocket copies the bytes into its frame, so the buffer is free for the next read.
            soup_websocket_connection_send_binary(self->m_socket, self->m_buffer.get(),
                                                  static_cast<gsize>(length));
            self->Read();
        }
        self->Unref();
    }

    static void OnSocketClosed(SoupWebsocketConnection*, CRelayedSocket* self) {
        self->m_pageClosed = true;
        g_cancellable_cancel(self->m_readCancel);
        self->Write();  // closes the port once the page's last bytes are written
        self->Unref();  // the reference of the open WebSocket
    }

    SoupWebsocketConnection* m_socket;
    GSocketConnection* m_connection = nullptr;
    GCancellable* m_portCancel = g_cancellable_new();  // connecting and writing: the port is given up
    GCancellable* m_readCancel = g_cancellable_new();  // reading: either side is gone
    std::deque<GBytesHandle> m_outgoing;
    std::unique_ptr<guint8[]> m_buffer;
    std::string m_what;
    int m_refs = 1;  // the open WebSocket's
    bool m_writing = false;
    bool m_pageClosed = false;
    bool m_portEnded = false;
    bool m_connectionClosed = false;
};

}  // namespace

CSocketRelay::~CSocketRelay() {
    if (m_server != nullptr) {
        soup_server_disconnect(m_server);
        g_object_unref(m_server);
    }
}

bool CSocketRelay::Start() {
    if (m_server != nullptr) {
        return true;
    }
    m_token = kolib::string::RandomHex(16);  // no other program can guess the relay's address
    if (m_token.empty()) {
        kolib::LogError(errno, "flash socket relay: no random token");
        return false;
    }
    m_server = soup_server_new(nullptr, nullptr);
    // The server would offer per-message compression, and the web engine takes it: every relayed byte
    // would be deflated here, on this thread, and inflated again in the web engine, on loopback and for
    // game files that are mostly compressed already. It held a movie's socket to about 25 MB/s.
    soup_server_remove_websocket_extension(m_server, SOUP_TYPE_WEBSOCKET_EXTENSION_DEFLATE);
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
    const std::string rest = asked.starts_with(expected) ? asked.substr(expected.size()) : std::string();
    // "to/<ticket>": a destination of the movie's choosing that the socket gate allowed.
    if (rest.starts_with("to/")) {
        GInetSocketAddress* address =
            self->m_gate != nullptr ? self->m_gate->RedeemTicket(rest.substr(3)) : nullptr;
        if (address == nullptr) {
            kolib::Log(kolib::kLogWarning, "flash socket relay: refused a connection without a valid ticket");
            soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION, nullptr);
            return;
        }
        gchar* text = g_socket_connectable_to_string(G_SOCKET_CONNECTABLE(address));
        auto* relayed = new CRelayedSocket(connection, text);
        g_free(text);
        relayed->ConnectTo(G_SOCKET_CONNECTABLE(address));
        g_object_unref(address);
        return;
    }
    // "<port>": the file service, on a port the host allowed.
    const int port =
        !rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos && rest.size() <= 5
            ? std::atoi(rest.c_str())
            : 0;
    if (port <= 0 || self->m_ports.count(port) == 0) {
        kolib::Log(kolib::kLogWarning, "flash socket relay: refused a connection to %s",
                   asked.starts_with(expected) ? rest.c_str() : "a wrong address");
        soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION, nullptr);
        return;
    }
    auto* relayed = new CRelayedSocket(connection, "port " + std::to_string(port));
    const std::function<int()>& openInProcess = self->m_ports[port];
    if (openInProcess) {
        relayed->UseDescriptor(openInProcess());
        return;
    }
    GSocketConnectable* destination = g_network_address_new("127.0.0.1", static_cast<guint16>(port));
    relayed->ConnectTo(destination);
    g_object_unref(destination);
}

}  // namespace platform::flash
