/*
 * Passes web requests from WebKit to libsoup and hands the answers back asynchronously. Forward
 * takes the target from the query, copies the page's method, headers and body into a new message
 * and starts it; OnAnswered later completes the WebKit request. An Exchange carries what the
 * callback needs, so the callback does not touch the bridge, which may be gone by then. All
 * fetches share one session and one cancellable.
 */
#include "platform/flash/HttpBridge.h"

#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

#include "base/Log.h"
#include "base/string/WebAddress.h"
#include "platform/ui/DefaultHandler.h"

namespace platform::flash {

namespace {

// The state of one fetch, allocated in Forward. It owns a reference to the request and one to the
// message; OnAnswered drops both and deletes it on every path.
struct Exchange {
    WebKitURISchemeRequest* request;
    SoupMessage* message;
    std::string address;
};

// Headers that belong to the page's own request to the control, not to the movie's request.
bool IsPageHeader(const char* name) {
    static const char* const kSkipped[] = {"Host",           "Origin",     "Referer",
                                           "Content-Length", "Connection", "Cookie"};
    for (const char* skipped : kSkipped) {
        // HTTP header names are compared without regard to case, as "cookie" and "Cookie" are the
        // same header.
        if (g_ascii_strcasecmp(name, skipped) == 0) {
            return true;
        }
    }
    return false;
}

void Fail(WebKitURISchemeRequest* request, const std::string& why) {
    // The text is passed as an argument, not as the format, because an address in it may contain
    // percent signs.
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "%s", why.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

}  // namespace

CHttpBridge::CHttpBridge() : m_session(soup_session_new()), m_cancel(g_cancellable_new()) {
    soup_session_set_timeout(m_session, 60);
}

CHttpBridge::~CHttpBridge() {
    // Cancel before dropping the references: fetches still running then end with a cancelled
    // error, and their callbacks free each Exchange.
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
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    SoupMessage* message = soup_message_new(method != nullptr ? method : "GET", address.c_str());
    // libsoup answers null when it cannot parse the address, so one that passed the check above
    // can still end here.
    if (message == nullptr) {
        Fail(request, "not an address: " + address);
        return;
    }
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        SoupMessageHeaders* out = soup_message_get_request_headers(message);
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer target) {
                if (!IsPageHeader(name)) {
                    soup_message_headers_append(static_cast<SoupMessageHeaders*>(target), name, value);
                }
            },
            out);
    }
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
        // No content type is given, so the one copied from the page's headers stays in force. The
        // length is passed as unknown (-1), in keeping with the Content-Length header left out
        // above.
        soup_message_set_request_body(message, nullptr, body, -1);
        g_object_unref(body);
    }
    kolib::Log(kolib::kLogInfo, "flash: the movie fetches %s %s", soup_message_get_method(message),
               address.c_str());
    // The request needs its own reference because it is answered after this method has returned;
    // the message's first reference moves into the Exchange.
    auto* exchange = new Exchange{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), message, address};
    soup_session_send_and_read_async(m_session, message, G_PRIORITY_DEFAULT, m_cancel,
                                     reinterpret_cast<GAsyncReadyCallback>(OnAnswered), exchange);
}

void CHttpBridge::OnAnswered(void* source, void* result, void* data) {
    auto* exchange = static_cast<Exchange*>(data);
    GError* error = nullptr;
    GBytes* body = soup_session_send_and_read_finish(static_cast<SoupSession*>(source),
                                                     static_cast<GAsyncResult*>(result), &error);
    if (body == nullptr) {
        kolib::Log(kolib::kLogWarning, "flash: %s failed: %s", exchange->address.c_str(),
                   error != nullptr ? error->message : "?");
        // A cancelled fetch means the bridge is being destroyed, so the request is left unanswered
        // and only released below.
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            webkit_uri_scheme_request_finish_error(exchange->request, error);
        }
        g_clear_error(&error);
    } else {
        // An HTTP error such as 404 also arrives here, with its body, and is passed on with its
        // status.
        const unsigned status = soup_message_get_status(exchange->message);
        // The null argument discards parameters: "text/xml; charset=utf-8" is handed on as
        // "text/xml".
        const char* type = soup_message_headers_get_content_type(
            soup_message_get_response_headers(exchange->message), nullptr);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
        const char* reason = soup_message_get_reason_phrase(exchange->message);
        webkit_uri_scheme_response_set_status(response, status, reason != nullptr ? reason : "");
        webkit_uri_scheme_response_set_content_type(response,
                                                    type != nullptr ? type : "application/octet-stream");
        webkit_uri_scheme_request_finish_with_response(exchange->request, response);
        g_object_unref(response);
        g_object_unref(stream);
        // The memory stream holds its own reference to the bytes, so dropping this one does not
        // cut the response short.
        g_bytes_unref(body);
    }
    g_object_unref(exchange->message);
    g_object_unref(exchange->request);
    delete exchange;
}

}  // namespace platform::flash
