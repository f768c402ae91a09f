/*
 * Asks a server for its policy document over a plain TCP connection, without blocking the main
 * loop. Start allocates a Fetch and begins connecting; OnConnected sends the request, OnSent
 * begins reading, and OnRead repeats until a zero byte, the end of the stream, an error or the
 * size limit. Each callback either starts one further operation or calls End, so one operation is
 * in flight at a time and the Fetch is deleted once. Time-out and outside cancellation do not end
 * it themselves: they cancel that operation, whose callback then reports the failure.
 */
#include "platform/flash/ui/SocketPolicyFetch.h"

#include <gio/gio.h>

#include <memory>

namespace platform::flash {

namespace {

constexpr char kRequest[] = "<policy-file-request/>";  // sent with its zero byte

struct Fetch {
    CSocketPolicyFetch::Done done;
    size_t maxBytes = 0;
    GCancellable* cancel = g_cancellable_new();  // this fetch's: the caller's, the time limit
    GCancellable* outer = nullptr;
    gulong outerHandler = 0;
    guint timer = 0;
    GSocketConnection* connection = nullptr;
    std::string answer;
    // Part of the Fetch because an asynchronous read fills it after Read has returned.
    char buffer[4096];

    ~Fetch() {
        if (timer != 0) {
            g_source_remove(timer);
        }
        if (outer != nullptr) {
            g_cancellable_disconnect(outer, outerHandler);
            g_object_unref(outer);
        }
        if (connection != nullptr) {
            g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
            g_object_unref(connection);
        }
        g_object_unref(cancel);
    }

    // Ends the fetch; it is deleted.
    static void End(Fetch* fetch, bool answered) {
        // Callback and answer are moved out first, so the timer, the cancel handler and the
        // connection are gone before the callback runs, and it touches nothing of the deleted
        // Fetch.
        std::unique_ptr<Fetch> owned(fetch);
        const CSocketPolicyFetch::Done done = std::move(fetch->done);
        std::string document = std::move(fetch->answer);
        owned.reset();
        done(answered, document);
    }

    void Read() {
        g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(connection)), buffer,
                                  sizeof buffer, G_PRIORITY_DEFAULT, cancel, OnRead, this);
    }

    static void OnConnected(GObject* source, GAsyncResult* result, gpointer data) {
        auto* fetch = static_cast<Fetch*>(data);
        fetch->connection = g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, nullptr);
        if (fetch->connection == nullptr) {
            End(fetch, false);
            return;
        }
        // sizeof counts the terminating zero, so 23 bytes go out for the 22 visible characters.
        g_output_stream_write_all_async(g_io_stream_get_output_stream(G_IO_STREAM(fetch->connection)),
                                        kRequest, sizeof kRequest, G_PRIORITY_DEFAULT, fetch->cancel, OnSent,
                                        fetch);
    }

    static void OnSent(GObject* source, GAsyncResult* result, gpointer data) {
        auto* fetch = static_cast<Fetch*>(data);
        if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, nullptr)) {
            End(fetch, false);
            return;
        }
        fetch->Read();
    }

    static void OnRead(GObject* source, GAsyncResult* result, gpointer data) {
        auto* fetch = static_cast<Fetch*>(data);
        GError* error = nullptr;
        const gssize length = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
        if (error != nullptr) {
            g_error_free(error);
            End(fetch, false);
            return;
        }
        // End of stream without a zero byte still counts as an answer, unless nothing at all
        // arrived.
        if (length == 0) {
            End(fetch, !fetch->answer.empty());
            return;
        }
        const std::string_view piece(fetch->buffer, static_cast<size_t>(length));
        const size_t zero = piece.find('\0');
        // Without a zero byte, find gives npos and substr keeps the whole piece; anything after a
        // zero byte is dropped.
        fetch->answer.append(piece.substr(0, zero));
        // Checked before the zero byte, so a complete but oversized document is refused too. With
        // maxBytes 65536, exactly 65536 bytes pass and 65537 fail.
        if (fetch->answer.size() > fetch->maxBytes) {
            End(fetch, false);
        } else if (zero != std::string_view::npos) {
            End(fetch, true);
        } else {
            fetch->Read();
        }
    }

    static gboolean OnTimeLimit(gpointer data) {
        auto* fetch = static_cast<Fetch*>(data);
        // Returning G_SOURCE_REMOVE drops the source, so the destructor must not remove it again.
        fetch->timer = 0;
        g_cancellable_cancel(fetch->cancel);  // the operation under way ends, cancelled
        return G_SOURCE_REMOVE;
    }

    static void OnOuterCancelled(GCancellable*, gpointer data) {
        g_cancellable_cancel(static_cast<Fetch*>(data)->cancel);
    }
};

}  // namespace

void CSocketPolicyFetch::Start(GInetSocketAddress* address, int port, unsigned timeLimitMs, size_t maxBytes,
                               GCancellable* cancel, Done done) {
    auto* fetch = new Fetch;
    fetch->done = std::move(done);
    fetch->maxBytes = maxBytes;
    if (cancel != nullptr) {
        fetch->outer = G_CANCELLABLE(g_object_ref(cancel));
        // If the caller's cancellable is already cancelled, the handler runs right here and the id
        // is 0, which disconnecting ignores; the connect below then fails as cancelled.
        fetch->outerHandler =
            g_cancellable_connect(cancel, G_CALLBACK(Fetch::OnOuterCancelled), fetch, nullptr);
    }
    // One timer spans connecting, sending and all reads; arriving data does not restart it.
    fetch->timer = g_timeout_add(timeLimitMs, Fetch::OnTimeLimit, fetch);
    GSocketAddress* target =
        g_inet_socket_address_new(g_inet_socket_address_get_address(address), static_cast<guint16>(port));
    GSocketClient* client = g_socket_client_new();
    g_socket_client_set_enable_proxy(client, FALSE);  // the address asked must be the one answering
    g_socket_client_connect_async(client, G_SOCKET_CONNECTABLE(target), fetch->cancel, Fetch::OnConnected,
                                  fetch);
    g_object_unref(client);
    g_object_unref(target);
}

}  // namespace platform::flash
