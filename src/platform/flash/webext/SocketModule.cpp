// The Flash player's socket to the file service, opened in the web process itself.
//
// The web engine loads this module into the process that runs the player's page. Without it, every byte a
// game's movie reads from the program's file service crosses three processes: the program's socket relay,
// the engine's network process (the relay speaks WebSocket to the page) and the page's own process. Here
// the page gets a plain TCP socket to 127.0.0.1 instead, on the ports the program allows, and nothing else:
//
//   flashSocket.open(port, listener) -> id, or 0 when the program did not allow the port
//   flashSocket.send(id, bytes)      -> true when queued (an ArrayBuffer or a typed array; copied at once)
//   flashSocket.close(id)
//   listener(kind, data): "open", "data" with an ArrayBuffer, "error", then "close" (once, last)
//
// The program names the allowed ports in a user message ("flash-socket-ports", an array of uint16) to the
// page; the page's scripts cannot add to them. Everything runs on the web process's main thread.
#include <gio/gio.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>

namespace {

constexpr const char* kPortsMessage = "flash-socket-ports";
constexpr const char* kStateKey = "flash-socket-state";
// What one read takes at most: a game's files come in megabytes, and each read costs the page a call.
constexpr gsize kReadBytes = 1024 * 1024;

struct PageState;

struct Socket {
    PageState* page = nullptr;
    guint id = 0;
    guint16 port = 0;
    JSCValue* listener = nullptr;
    GCancellable* cancel = g_cancellable_new();
    GSocketConnection* connection = nullptr;
    std::unique_ptr<guint8[]> buffer;
    std::deque<GBytes*> writes;
    bool writing = false;
    bool ended = false;
    int operations = 0;  // connect, read and write under way, and a callback that is running
};

struct PageState {
    std::set<guint16> allowed;
    std::map<guint, Socket*> sockets;
    guint nextId = 1;
};

void Deliver(Socket* socket, const char* kind, JSCValue* data) {
    if (socket->listener == nullptr) {
        return;
    }
    JSCContext* context = jsc_value_get_context(socket->listener);
    JSCValue* name = jsc_value_new_string(context, kind);
    JSCValue* result = data != nullptr
                           ? jsc_value_function_call(socket->listener, JSC_TYPE_VALUE, name, JSC_TYPE_VALUE,
                                                     data, G_TYPE_NONE)
                           : jsc_value_function_call(socket->listener, JSC_TYPE_VALUE, name, G_TYPE_NONE);
    g_clear_object(&result);
    g_object_unref(name);
}

// A socket is freed once it has ended and none of its operations is under way: a listener may close the
// socket while the callback that called it still runs.
void FreeIfIdle(Socket* socket) {
    if (!socket->ended || socket->operations > 0) {
        return;
    }
    for (GBytes* bytes : socket->writes) {
        g_bytes_unref(bytes);
    }
    g_clear_object(&socket->connection);
    g_object_unref(socket->cancel);
    delete socket;
}

// Ends a socket: what is under way is cancelled, and the page hears "close" once when `tell`.
void End(Socket* socket, bool tell) {
    if (socket->ended) {
        return;
    }
    socket->ended = true;
    socket->page->sockets.erase(socket->id);
    g_cancellable_cancel(socket->cancel);
    if (socket->connection != nullptr) {
        g_io_stream_close(G_IO_STREAM(socket->connection), nullptr, nullptr);
    }
    if (tell) {
        Deliver(socket, "close", nullptr);
    }
    g_clear_object(&socket->listener);
}

// The end of a callback that held an operation.
void Done(Socket* socket) {
    --socket->operations;
    FreeIfIdle(socket);
}

void Fail(Socket* socket, GError* error) {
    g_warning("flash socket to port %u: %s", socket->port, error->message);
    g_error_free(error);
    Deliver(socket, "error", nullptr);
    End(socket, true);
}

void Read(Socket* socket);
void WriteNext(Socket* socket);

void OnRead(GObject* stream, GAsyncResult* result, gpointer data) {
    auto* socket = static_cast<Socket*>(data);
    GError* error = nullptr;
    const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &error);
    if (socket->ended) {
        g_clear_error(&error);
    } else if (got > 0) {
        JSCContext* context = jsc_value_get_context(socket->listener);
        // The engine takes no buffer it did not allocate itself: the bytes are copied into one of its own.
        JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, static_cast<gsize>(got));
        gsize length = 0;
        std::memcpy(jsc_value_typed_array_get_data(array, &length), socket->buffer.get(),
                    static_cast<size_t>(got));
        JSCValue* buffer = jsc_value_typed_array_get_buffer(array);
        Deliver(socket, "data", buffer);
        g_object_unref(buffer);
        g_object_unref(array);
        if (!socket->ended) {
            Read(socket);
        }
    } else if (got < 0) {
        Fail(socket, error);
    } else {
        End(socket, true);  // the far side closed
    }
    Done(socket);
}

void Read(Socket* socket) {
    ++socket->operations;
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(socket->connection)),
                              socket->buffer.get(), kReadBytes, G_PRIORITY_DEFAULT, socket->cancel, OnRead,
                              socket);
}

void OnWritten(GObject* stream, GAsyncResult* result, gpointer data) {
    auto* socket = static_cast<Socket*>(data);
    GError* error = nullptr;
    const gboolean written =
        g_output_stream_write_all_finish(G_OUTPUT_STREAM(stream), result, nullptr, &error);
    socket->writing = false;
    g_bytes_unref(socket->writes.front());
    socket->writes.pop_front();
    if (socket->ended) {
        g_clear_error(&error);
    } else if (!written) {
        Fail(socket, error);
    } else {
        WriteNext(socket);
    }
    Done(socket);
}

// What the page sent goes out one write at a time, in order.
void WriteNext(Socket* socket) {
    if (socket->writing || socket->writes.empty() || socket->connection == nullptr || socket->ended) {
        return;
    }
    socket->writing = true;
    ++socket->operations;
    gsize size = 0;
    const void* bytes = g_bytes_get_data(socket->writes.front(), &size);
    g_output_stream_write_all_async(g_io_stream_get_output_stream(G_IO_STREAM(socket->connection)), bytes,
                                    size, G_PRIORITY_DEFAULT, socket->cancel, OnWritten, socket);
}

void OnConnected(GObject* client, GAsyncResult* result, gpointer data) {
    auto* socket = static_cast<Socket*>(data);
    GError* error = nullptr;
    GSocketConnection* connection =
        g_socket_client_connect_to_host_finish(G_SOCKET_CLIENT(client), result, &error);
    g_object_unref(client);
    if (socket->ended) {
        g_clear_object(&connection);
        g_clear_error(&error);
    } else if (connection == nullptr) {
        Fail(socket, error);
    } else {
        socket->connection = connection;
        // A movie's requests are small and each waits for its answer: none may wait for more bytes.
        g_socket_set_option(g_socket_connection_get_socket(connection), IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
        socket->buffer.reset(new guint8[kReadBytes]);
        Deliver(socket, "open", nullptr);
        if (!socket->ended) {
            Read(socket);
            WriteNext(socket);
        }
    }
    Done(socket);
}

guint Open(int port, JSCValue* listener, gpointer data) {
    auto* page = static_cast<PageState*>(data);
    if (port <= 0 || port > 65535 || page->allowed.count(static_cast<guint16>(port)) == 0 ||
        !jsc_value_is_function(listener)) {
        return 0;
    }
    auto* socket = new Socket;
    socket->page = page;
    socket->id = page->nextId++;
    socket->port = static_cast<guint16>(port);
    socket->listener = JSC_VALUE(g_object_ref(listener));
    page->sockets[socket->id] = socket;
    GSocketClient* client = g_socket_client_new();
    ++socket->operations;
    g_socket_client_connect_to_host_async(client, "127.0.0.1", static_cast<guint16>(port), socket->cancel,
                                          OnConnected, socket);
    return socket->id;
}

gboolean Send(guint id, JSCValue* data, gpointer user) {
    auto* page = static_cast<PageState*>(user);
    const auto found = page->sockets.find(id);
    if (found == page->sockets.end()) {
        return FALSE;
    }
    const void* bytes = nullptr;
    gsize size = 0;
    if (jsc_value_is_array_buffer(data)) {
        bytes = jsc_value_array_buffer_get_data(data, &size);
    } else if (jsc_value_is_typed_array(data)) {
        gsize length = 0;
        bytes = jsc_value_typed_array_get_data(data, &length);
        size = jsc_value_typed_array_get_size(data);
    } else {
        return FALSE;
    }
    if (size == 0) {
        return TRUE;
    }
    found->second->writes.push_back(g_bytes_new(bytes, size));  // copied now: the page may reuse its buffer
    WriteNext(found->second);
    return TRUE;
}

void Close(guint id, gpointer user) {
    auto* page = static_cast<PageState*>(user);
    const auto found = page->sockets.find(id);
    if (found != page->sockets.end()) {
        Socket* socket = found->second;
        End(socket, false);
        FreeIfIdle(socket);
    }
}

void EndAll(PageState* page) {
    while (!page->sockets.empty()) {
        Socket* socket = page->sockets.begin()->second;
        End(socket, false);
        FreeIfIdle(socket);
    }
}

void FreePage(gpointer data) {
    auto* page = static_cast<PageState*>(data);
    EndAll(page);
    delete page;
}

PageState* StateOf(WebKitWebPage* webPage) {
    auto* page = static_cast<PageState*>(g_object_get_data(G_OBJECT(webPage), kStateKey));
    if (page == nullptr) {
        page = new PageState;
        g_object_set_data_full(G_OBJECT(webPage), kStateKey, page, FreePage);
    }
    return page;
}

gboolean OnUserMessage(WebKitWebPage* webPage, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), kPortsMessage) != 0) {
        return FALSE;
    }
    GVariant* ports = webkit_user_message_get_parameters(message);
    if (ports == nullptr || !g_variant_is_of_type(ports, G_VARIANT_TYPE("aq"))) {
        return TRUE;
    }
    PageState* page = StateOf(webPage);
    page->allowed.clear();
    GVariantIter iter;
    g_variant_iter_init(&iter, ports);
    guint16 port = 0;
    while (g_variant_iter_next(&iter, "q", &port)) {
        page->allowed.insert(port);
    }
    return TRUE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* webPage, gpointer) {
    StateOf(webPage);
    g_signal_connect(webPage, "user-message-received", G_CALLBACK(OnUserMessage), nullptr);
}

// A new document: the sockets of the last one end with it, and the new one gets the object.
void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* webPage, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame)) {
        return;
    }
    PageState* page = StateOf(webPage);
    EndAll(page);
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
    JSCValue* open = jsc_value_new_function(context, "open", G_CALLBACK(Open), page, nullptr, G_TYPE_UINT, 2,
                                            G_TYPE_INT, JSC_TYPE_VALUE);
    JSCValue* send = jsc_value_new_function(context, "send", G_CALLBACK(Send), page, nullptr, G_TYPE_BOOLEAN,
                                            2, G_TYPE_UINT, JSC_TYPE_VALUE);
    JSCValue* close = jsc_value_new_function(context, "close", G_CALLBACK(Close), page, nullptr, G_TYPE_NONE,
                                             1, G_TYPE_UINT);
    jsc_value_object_set_property(object, "open", open);
    jsc_value_object_set_property(object, "send", send);
    jsc_value_object_set_property(object, "close", close);
    jsc_context_set_value(context, "flashSocket", object);
    g_object_unref(close);
    g_object_unref(send);
    g_object_unref(open);
    g_object_unref(object);
    g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(OnWindowObjectCleared), nullptr);
}
