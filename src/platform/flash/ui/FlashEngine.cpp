#include "platform/flash/ui/FlashEngine.h"

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "base/Log.h"
#include "platform/flash/PlayerBuildPatches.h"
#include "platform/flash/SocketCatchAll.h"
#include "platform/flash/ui/EmbeddedFiles.h"
#include "platform/flash/ui/FlashView.h"
#include "platform/flash/ui/HttpBridge.h"
#include "platform/flash/ui/SocketGate.h"
#include "platform/web/WebsiteData.h"

namespace platform::flash {

namespace {

const char* ContentTypeOf(std::string_view name) {
    if (name.ends_with(".html")) {
        return "text/html; charset=utf-8";
    }
    if (name.ends_with(".js")) {
        return "text/javascript; charset=utf-8";
    }
    if (name.ends_with(".wasm")) {
        return "application/wasm";
    }
    return "application/octet-stream";
}

// What the control's page may run and load: its own files, Ruffle's WebAssembly, workers and media Ruffle
// makes from blobs, the relay's WebSockets on loopback. No inline script, no eval.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src launcher-flash: 'wasm-unsafe-eval'; worker-src launcher-flash: blob:; "
    "connect-src launcher-flash: ws://127.0.0.1:*; img-src launcher-flash: data: blob:; "
    "media-src launcher-flash: data: blob:; font-src launcher-flash: data:; style-src launcher-flash: "
    "'unsafe-inline'; base-uri 'none'; form-action 'none'";

// Answers `request` with `bytes` (taken over) and a status.
void Answer(WebKitURISchemeRequest* request, GInputStream* stream, size_t size, const char* contentType,
            int status = 200, const char* reason = "OK") {
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response, contentType);
    // The WebAssembly loader wants its type among the HTTP headers, not only as the content type.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", contentType);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    if (std::string_view(contentType).starts_with("text/html")) {
        // The page runs only the scripts it ships and Ruffle's WebAssembly: a movie's "javascript:"
        // address (navigateToURL to _self, _top or _parent) runs nothing, and no script the page did not
        // ship reaches the network past the host's bridge and relay.
        soup_message_headers_replace(headers, "Content-Security-Policy", kPagePolicy);
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void Answer(WebKitURISchemeRequest* request, GBytes* bytes, const char* contentType, int status = 200,
            const char* reason = "OK") {
    Answer(request, g_memory_input_stream_new_from_bytes(bytes), g_bytes_get_size(bytes), contentType, status,
           reason);
    g_bytes_unref(bytes);
}

// Ruffle's WebAssembly build with the Flash control's changes (see PlayerBuildPatches), served from the
// program's own bytes and the few replaced ones without a copy. A change the build does not hold is left
// out.
void AnswerPlayerBuild(WebKitURISchemeRequest* request, const EmbeddedFile& file) {
    static std::map<const uint8_t*, PlayerBuildPatches> found;
    auto known = found.find(file.data);
    if (known == found.end()) {
        known = found.emplace(file.data, PlayerBuildPatches(file.data, file.size)).first;
        for (const std::string& missing : known->second.Missing()) {
            kolib::Log(kolib::kLogWarning, "flash: the player build of %zu bytes has no place for the %s",
                       file.size, missing.c_str());
        }
    }
    GInputStream* stream = g_memory_input_stream_new();
    auto* pieces = G_MEMORY_INPUT_STREAM(stream);
    size_t at = 0;
    for (const PlayerBuildPatches::Patch& patch : known->second.Patches()) {
        g_memory_input_stream_add_data(pieces, file.data + at, static_cast<gssize>(patch.offset - at),
                                       nullptr);
        g_memory_input_stream_add_data(pieces, patch.bytes.data(), static_cast<gssize>(patch.bytes.size()),
                                       nullptr);
        at = patch.offset + patch.removed;
    }
    g_memory_input_stream_add_data(pieces, file.data + at, static_cast<gssize>(file.size - at), nullptr);
    Answer(request, stream, known->second.ServedSize(), "application/wasm");
}

void AnswerNotFound(WebKitURISchemeRequest* request) {
    Answer(request, g_bytes_new_static("", 0), "text/plain", 404, "Not Found");
}

}  // namespace

CFlashEngine::~CFlashEngine() {
    if (m_context != nullptr) {
        g_object_unref(m_context);
    }
}

std::string CFlashEngine::PageAddress() {
    return std::string(kScheme) + "://player/player.html";
}

WebKitWebContext* CFlashEngine::Context() {
    if (m_context == nullptr) {
        m_context = platform::web::NewWebContext("flash");  // the movies' saved data stays
        webkit_web_context_register_uri_scheme(m_context, kScheme, OnSchemeRequest, this, nullptr);
        // Ruffle refuses to start under a page language such as "C" (a plain process locale).
        const char* languages[] = {"en-US", nullptr};
        webkit_web_context_set_preferred_languages(m_context, languages);
        // No cache model of its own: the engine applies the last one set to every context, and the
        // document-viewer model would switch off the launcher pages' disk cache while the game's player
        // starts beside them. The control's own files are answered uncached anyway.
    }
    return m_context;
}

const RenderingChoice& CFlashEngine::Rendering() {
    if (!m_renderingChosen) {
        const RenderingFacts facts = ReadRenderingFacts();
        m_rendering = ChooseRendering(facts);
        m_renderingChosen = true;
        for (const std::string& value : m_rendering.ignored) {
            kolib::Log(kolib::kLogWarning, "flash: %s is not understood and does not count", value.c_str());
        }
        kolib::Log(kolib::kLogInfo, "flash: %s GL: %s", facts.hardwareGl ? "hardware" : "software",
                   m_rendering.Describe().c_str());
    }
    return m_rendering;
}

void CFlashEngine::AddView(WebKitWebView* view, CFlashView* owner) {
    m_views[view] = owner;
}

void CFlashEngine::RemoveView(WebKitWebView* view) {
    m_views.erase(view);
}

void CFlashEngine::OnSchemeRequest(WebKitURISchemeRequest* request, void* data) {
    static_cast<CFlashEngine*>(data)->Serve(request);
}

void CFlashEngine::Serve(WebKitURISchemeRequest* request) {
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    const auto owner = m_views.find(webkit_uri_scheme_request_get_web_view(request));
    if (owner == m_views.end()) {
        AnswerNotFound(request);  // a page of this scheme outside a Flash control gets nothing
        return;
    }
    if (path.starts_with("/movie/")) {
        const uint64_t serial = std::strtoull(std::string(path.substr(7)).c_str(), nullptr, 10);
        auto* movie = new std::vector<uint8_t>;
        if (!owner->second->TakeMovie(serial, *movie)) {
            delete movie;
            AnswerNotFound(request);
            return;
        }
        GBytes* bytes = g_bytes_new_with_free_func(
            movie->data(), movie->size(), [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); },
            movie);
        Answer(request, bytes, "application/x-shockwave-flash");
        return;
    }
    if (path == "/http") {
        owner->second->HttpBridge().Forward(request);
        return;
    }
    if (path.starts_with("/socket/")) {
        AnswerSocketQuestion(request, std::string(path.substr(8)));
        return;
    }
    EmbeddedFile file;
    if (path.size() > 1 && FindEmbeddedFile(path.substr(1), file)) {
        if (path.ends_with(".wasm")) {
            AnswerPlayerBuild(request, file);
            return;
        }
        Answer(request, g_bytes_new_static(file.data, file.size), ContentTypeOf(path));
        return;
    }
    kolib::Log(kolib::kLogWarning, "flash: nothing at %s", std::string(path).c_str());
    AnswerNotFound(request);
}

void CFlashEngine::AnswerSocketQuestion(WebKitURISchemeRequest* request, const std::string& target) {
    const std::optional<SocketTarget> parsed = ParseSocketTarget(target);
    if (!parsed || m_sockets == nullptr) {
        kolib::Log(kolib::kLogWarning, "flash: the movie's socket names no destination that can be reached");
        Answer(request, g_bytes_new_static("", 0), "text/plain", 403, "Forbidden");
        return;
    }
    g_object_ref(request);
    CSocketGate* gate = m_sockets;
    gate->Decide(parsed->host, parsed->port,
                 [request, gate](GInetSocketAddress* address, const std::string&) {
                     if (address != nullptr) {
                         const std::string ticket = gate->IssueTicket(address);
                         Answer(request, g_bytes_new(ticket.data(), ticket.size()), "text/plain");
                     } else {
                         Answer(request, g_bytes_new_static("", 0), "text/plain", 403, "Forbidden");
                     }
                     g_object_unref(request);
                 });
}

}  // namespace platform::flash
