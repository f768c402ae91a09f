#include "platform/flash/ui/HttpBridge.h"

#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

#include "base/Log.h"
#include "base/string/WebAddress.h"
#include "platform/flash/WebOrigin.h"
#include "platform/flash/ui/ReachGate.h"

namespace platform::flash {

namespace {

constexpr GUriFlags kUriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);
// The answer is read in pieces of this size as they arrive.
constexpr gsize kReadPiece = 256 * 1024;

// Headers that belong to the page's own request to the control, not to the movie's request.
bool IsPageHeader(const char* name) {
    static const char* const kSkipped[] = {"Host",           "Origin",     "Referer",
                                           "Content-Length", "Connection", "Cookie"};
    for (const char* skipped : kSkipped) {
        if (g_ascii_strcasecmp(name, skipped) == 0) {
            return true;
        }
    }
    return false;
}

void Fail(WebKitURISchemeRequest* request, const std::string& why) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "%s", why.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

WebOrigin OriginOf(GUri* uri) {
    WebOrigin origin;
    origin.scheme = g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 ? "https" : "http";
    origin.host = NormaliseHost(g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "");
    origin.port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : DefaultPort(origin.scheme);
    return origin;
}

bool IsWebScheme(GUri* uri) {
    const char* scheme = g_uri_get_scheme(uri);
    return scheme != nullptr &&
           (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
           g_uri_get_host(uri) != nullptr && *g_uri_get_host(uri) != '\0';
}

}  // namespace

struct CHttpBridge::Exchange {
    CReachGate* gate = nullptr;  // asked only while the control lives, and it outlives the control
    WebKitURISchemeRequest* request = nullptr;
    SoupSession* session = nullptr;
    GCancellable* bridgeCancel = nullptr;  // the bridge's: the control is gone
    GCancellable* cancel = nullptr;        // this exchange's: also cancelled for a refused connection
    gulong bridgeLink = 0;
    std::string method;
    SoupMessageHeaders* headers = nullptr;  // the movie's own headers
    GBytes* body = nullptr;
    GUri* uri = nullptr;
    int redirects = 0;
    SoupMessage* message = nullptr;
    std::string refusal;
    GInputStream* answer = nullptr;  // the answer's body as it arrives
    GByteArray* received = g_byte_array_new();
    guint deadline = 0;  // the whole exchange's time limit
    bool timedOut = false;
    size_t maxAnswerBytes = 0;
    unsigned timeLimitSeconds = 0;

    ~Exchange() {
        if (deadline != 0) {
            g_source_remove(deadline);
        }
        if (answer != nullptr) {
            g_object_unref(answer);
        }
        g_byte_array_unref(received);
        if (message != nullptr) {
            CReachGate::StopWatching(message);
            g_object_unref(message);
        }
        g_cancellable_disconnect(bridgeCancel, bridgeLink);
        g_object_unref(cancel);
        g_object_unref(bridgeCancel);
        g_object_unref(session);
        g_object_unref(request);
        soup_message_headers_unref(headers);
        if (body != nullptr) {
            g_bytes_unref(body);
        }
        if (uri != nullptr) {
            g_uri_unref(uri);
        }
    }
    std::string Address() const {
        char* text = g_uri_to_string(uri);
        std::string out = text;
        g_free(text);
        return out;
    }
    bool ControlGone() const { return g_cancellable_is_cancelled(bridgeCancel); }
    // Ends the exchange with a refusal the movie sees as an IO error; logged once per host.
    void Refuse(const std::string& reason) {
        const WebOrigin server = OriginOf(uri);
        gate->NoteRefusal(server, reason);
        Fail(request, "the movie may not reach " + server.HostAndPort() + ": " + reason);
        delete this;
    }
};

CHttpBridge::CHttpBridge(CReachGate& gate)
    : m_gate(gate), m_session(CReachGate::NewSession(60)), m_cancel(g_cancellable_new()) {}

CHttpBridge::~CHttpBridge() {
    g_cancellable_cancel(m_cancel);
    g_object_unref(m_cancel);
    g_object_unref(m_session);
}

void CHttpBridge::Forward(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* query = uri != nullptr ? std::strchr(uri, '?') : nullptr;
    char* decoded = query != nullptr ? g_uri_unescape_string(query + 1, nullptr) : nullptr;
    const std::string address = decoded != nullptr ? decoded : "";
    g_free(decoded);
    if (!kolib::string::IsWebAddress(address)) {
        kolib::Log(kolib::kLogWarning, "flash: the movie asked for %s; only http and https are fetched",
                   address.c_str());
        Fail(request, "only http and https addresses are fetched");
        return;
    }
    GUri* parsed = g_uri_parse(address.c_str(), kUriFlags, nullptr);
    if (parsed == nullptr || !IsWebScheme(parsed)) {
        if (parsed != nullptr) {
            g_uri_unref(parsed);
        }
        Fail(request, "not an address: " + address);
        return;
    }
    auto* exchange = new Exchange;
    exchange->gate = &m_gate;
    exchange->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    exchange->session = SOUP_SESSION(g_object_ref(m_session));
    exchange->bridgeCancel = G_CANCELLABLE(g_object_ref(m_cancel));
    exchange->cancel = g_cancellable_new();
    exchange->bridgeLink = g_cancellable_connect(
        m_cancel, G_CALLBACK(+[](GCancellable*, gpointer own) { g_cancellable_cancel(G_CANCELLABLE(own)); }),
        g_object_ref(exchange->cancel), g_object_unref);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    exchange->method = method != nullptr ? method : "GET";
    exchange->headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST);
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer target) {
                if (!IsPageHeader(name)) {
                    soup_message_headers_append(static_cast<SoupMessageHeaders*>(target), name, value);
                }
            },
            exchange->headers);
    }
    exchange->uri = parsed;
    exchange->maxAnswerBytes = m_maxAnswerBytes;
    exchange->timeLimitSeconds = m_timeLimitSeconds;
    // The whole exchange, a trickling answer's included, ends within its time.
    exchange->deadline = g_timeout_add_seconds(
        m_timeLimitSeconds,
        +[](gpointer data) -> gboolean {
            auto* timed = static_cast<Exchange*>(data);
            timed->deadline = 0;
            timed->timedOut = true;
            g_cancellable_cancel(timed->cancel);
            return G_SOURCE_REMOVE;
        },
        exchange);
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (body == nullptr) {
        Judge(exchange);
        return;
    }
    // The body is read without holding up this thread, and kept whole so a redirect can send it again.
    GOutputStream* memory = g_memory_output_stream_new_resizable();
    g_output_stream_splice_async(
        memory, body,
        GOutputStreamSpliceFlags(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
        G_PRIORITY_DEFAULT, exchange->cancel, reinterpret_cast<GAsyncReadyCallback>(OnBodyRead), exchange);
    g_object_unref(body);
}

void CHttpBridge::OnBodyRead(void* source, void* result, void* data) {
    auto* exchange = static_cast<Exchange*>(data);
    auto* memory = static_cast<GOutputStream*>(source);
    GError* error = nullptr;
    const gssize read = g_output_stream_splice_finish(memory, static_cast<GAsyncResult*>(result), &error);
    if (read < 0 || exchange->ControlGone()) {
        g_clear_error(&error);
        if (!exchange->ControlGone()) {
            Fail(exchange->request, "the request's body could not be read");
        }
        g_object_unref(memory);
        delete exchange;
        return;
    }
    exchange->body = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(memory));
    g_object_unref(memory);
    Judge(exchange);
}

void CHttpBridge::Judge(Exchange* exchange) {
    exchange->gate->Decide(OriginOf(exchange->uri), [exchange](bool allowed, const std::string& reason) {
        if (exchange->ControlGone()) {
            delete exchange;
        } else if (!allowed) {
            exchange->Refuse(reason);
        } else {
            Send(exchange);
        }
    });
}

void CHttpBridge::Send(Exchange* exchange) {
    SoupMessage* message = soup_message_new_from_uri(exchange->method.c_str(), exchange->uri);
    soup_message_headers_foreach(
        exchange->headers,
        [](const char* name, const char* value, gpointer target) {
            soup_message_headers_append(static_cast<SoupMessageHeaders*>(target), name, value);
        },
        soup_message_get_request_headers(message));
    if (exchange->body != nullptr) {
        soup_message_set_request_body_from_bytes(message, nullptr, exchange->body);
    }
    // Each hop is judged here, by the same rules, before it is made.
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    exchange->message = message;
    exchange->refusal.clear();
    exchange->gate->Watch(message, exchange->cancel, &exchange->refusal);
    kolib::Log(kolib::kLogInfo, "flash: the movie fetches %s %s", exchange->method.c_str(),
               exchange->Address().c_str());
    soup_session_send_async(exchange->session, message, G_PRIORITY_DEFAULT, exchange->cancel,
                            reinterpret_cast<GAsyncReadyCallback>(OnAnswered), exchange);
}

void CHttpBridge::OnAnswered(void* source, void* result, void* data) {
    auto* exchange = static_cast<Exchange*>(data);
    GError* error = nullptr;
    GInputStream* answer = soup_session_send_finish(static_cast<SoupSession*>(source),
                                                    static_cast<GAsyncResult*>(result), &error);
    SoupMessage* message = exchange->message;
    if (answer == nullptr) {
        CReachGate::StopWatching(message);
        exchange->message = nullptr;
        g_object_unref(message);
        if (!exchange->refusal.empty() && !exchange->ControlGone()) {
            g_clear_error(&error);
            exchange->Refuse(exchange->refusal);
            return;
        }
        Failed(exchange, error);
        return;
    }
    exchange->answer = answer;
    if (exchange->ControlGone()) {
        delete exchange;
        return;
    }
    if (!exchange->gate->IsAnswerAllowed(message, exchange->refusal)) {
        exchange->Refuse(exchange->refusal);
        return;
    }
    const unsigned status = soup_message_get_status(message);
    SoupMessageHeaders* answerHeaders = soup_message_get_response_headers(message);
    const char* locationHeader = soup_message_headers_get_one(answerHeaders, "Location");
    if (SOUP_STATUS_IS_REDIRECTION(status) && status != SOUP_STATUS_NOT_MODIFIED &&
        locationHeader != nullptr) {
        Redirect(exchange, status, locationHeader);
        return;
    }
    const goffset announced = soup_message_headers_get_content_length(answerHeaders);
    if (announced > static_cast<goffset>(exchange->maxAnswerBytes)) {
        TooLarge(exchange);
        return;
    }
    ReadMore(exchange);
}

void CHttpBridge::ReadMore(Exchange* exchange) {
    g_input_stream_read_bytes_async(exchange->answer, kReadPiece, G_PRIORITY_DEFAULT, exchange->cancel,
                                    reinterpret_cast<GAsyncReadyCallback>(OnRead), exchange);
}

void CHttpBridge::OnRead(void* source, void* result, void* data) {
    auto* exchange = static_cast<Exchange*>(data);
    GError* error = nullptr;
    GBytes* piece = g_input_stream_read_bytes_finish(static_cast<GInputStream*>(source),
                                                     static_cast<GAsyncResult*>(result), &error);
    if (piece == nullptr) {
        Failed(exchange, error);
        return;
    }
    const gsize size = g_bytes_get_size(piece);
    const bool fits = exchange->received->len + size <= exchange->maxAnswerBytes;
    if (size > 0 && fits) {
        g_byte_array_append(exchange->received, static_cast<const guint8*>(g_bytes_get_data(piece, nullptr)),
                            static_cast<guint>(size));
    }
    g_bytes_unref(piece);
    if (exchange->ControlGone()) {
        delete exchange;
    } else if (!fits) {
        TooLarge(exchange);
    } else if (size == 0) {
        Answer(exchange);
    } else {
        ReadMore(exchange);
    }
}

void CHttpBridge::Failed(Exchange* exchange, GError* error) {
    if (exchange->timedOut) {
        kolib::Log(kolib::kLogWarning, "flash: %s took more than %u s; given up", exchange->Address().c_str(),
                   exchange->timeLimitSeconds);
    } else {
        kolib::Log(kolib::kLogWarning, "flash: %s failed: %s", exchange->Address().c_str(),
                   error != nullptr ? error->message : "?");
    }
    if (!exchange->ControlGone()) {
        if (exchange->timedOut || error == nullptr) {
            Fail(exchange->request, "no whole answer in time");
        } else {
            webkit_uri_scheme_request_finish_error(exchange->request, error);
        }
    }
    g_clear_error(&error);
    delete exchange;
}

void CHttpBridge::TooLarge(Exchange* exchange) {
    kolib::Log(kolib::kLogWarning, "flash: %s answers more than %zu bytes; given up",
               exchange->Address().c_str(), exchange->maxAnswerBytes);
    g_cancellable_cancel(exchange->cancel);
    Fail(exchange->request, "the answer is too large");
    delete exchange;
}

void CHttpBridge::Answer(Exchange* exchange) {
    SoupMessage* message = exchange->message;
    const unsigned status = soup_message_get_status(message);
    SoupMessageHeaders* answerHeaders = soup_message_get_response_headers(message);
    const char* type = soup_message_headers_get_content_type(answerHeaders, nullptr);
    GBytes* body = g_byte_array_free_to_bytes(exchange->received);
    exchange->received = g_byte_array_new();
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    const char* reason = soup_message_get_reason_phrase(message);
    webkit_uri_scheme_response_set_status(response, status, reason != nullptr ? reason : "");
    webkit_uri_scheme_response_set_content_type(response,
                                                type != nullptr ? type : "application/octet-stream");
    webkit_uri_scheme_request_finish_with_response(exchange->request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
    delete exchange;
}

void CHttpBridge::Redirect(Exchange* exchange, unsigned status, const std::string& location) {
    GUri* next = g_uri_parse_relative(exchange->uri, location.c_str(), kUriFlags, nullptr);
    // The hop is over: its body is not read, its message goes.
    g_clear_object(&exchange->answer);
    CReachGate::StopWatching(exchange->message);
    g_clear_object(&exchange->message);
    if (next == nullptr || !IsWebScheme(next) || ++exchange->redirects > kMaxRedirects) {
        if (next != nullptr) {
            g_uri_unref(next);
        }
        kolib::Log(kolib::kLogWarning, "flash: %s redirects to %s; not followed", exchange->Address().c_str(),
                   location.c_str());
        Fail(exchange->request, "redirect not followed");
        delete exchange;
        return;
    }
    // As browsers do: 303, and 301 or 302 after a POST, go on as a GET without the body.
    if (status == SOUP_STATUS_SEE_OTHER ||
        ((status == SOUP_STATUS_MOVED_PERMANENTLY || status == SOUP_STATUS_FOUND) &&
         exchange->method == "POST")) {
        if (exchange->method != "HEAD") {
            exchange->method = "GET";
        }
        if (exchange->body != nullptr) {
            g_bytes_unref(exchange->body);
            exchange->body = nullptr;
        }
        soup_message_headers_remove(exchange->headers, "Content-Type");
    }
    // Credentials meant for one server do not follow a redirect to another.
    if (!(OriginOf(next) == OriginOf(exchange->uri))) {
        soup_message_headers_remove(exchange->headers, "Authorization");
    }
    g_uri_unref(exchange->uri);
    exchange->uri = next;
    Judge(exchange);
}

}  // namespace platform::flash
