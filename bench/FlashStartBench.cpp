// How soon a game window's movie talks: from creating the Flash control to the movie's first external
// call. The peer is the plainest way to play the same movie: a bare WebKit web view loading a page with
// the same Ruffle files, served by a custom scheme, the movie calling a page function that posts to the
// host. Besides, the control started warm (as the launcher window does, then handed to the game window) is
// printed against the control started cold: that is our own saving, not a comparison with a peer. Also
// the memory of all processes with a movie running. Needs a display: without one it runs itself on a
// virtual display.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "embed/FlashEvents.h"
#include "embed/ui/ShockwaveFlash.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/TopWindow.h"

#include <webkit2/webkit2.h>

namespace {

using Clock = std::chrono::steady_clock;

class CProbeWindow : public platform::ui::CTopWindow, public embed::IFlashEventSink {
public:
    void OnFlashCall(int, const std::string&) override { ++calls; }
    int calls = 0;
};

bool PumpUntil(const std::function<bool()>& done, double seconds = 60) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        platform::ui::ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool Load(embed::CShockwaveFlash& flash, const std::string& movie) {
    return embed::LoadMovieFromMemory(&flash, reinterpret_cast<const uint8_t*>(movie.data()),
                                      static_cast<uint32_t>(movie.size()));
}

// Seconds from the start of the control to the movie's first call; negative on failure.
double Run(platform::flash::FlashServices& services, const std::string& movie, bool warm) {
    CProbeWindow window;
    window.CreateWindow({{50, 50, 320, 240}, "bench"});
    window.Show();
    embed::CShockwaveFlash flash(services);
    if (warm) {
        if (!flash.CreateWarm() || !PumpUntil([&] { return flash.Control().IsPlayerRunning(); })) {
            return -1;
        }
    }
    const auto start = Clock::now();
    const bool created = warm ? flash.Adopt(true, {0, 0, 320, 240}, &window, 170)
                              : flash.Create("", true, {0, 0, 320, 240}, &window, 170);
    if (!created || !Load(flash, movie) || !PumpUntil([&] { return window.calls > 0; })) {
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peer's page: Ruffle from the same files as the control's, the movie by URL, its calls posted to
// the host.
constexpr const char* kPeerPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body style="margin:0">
<script>
window.RufflePlayer = {config: {publicPath: "benchpeer://r/", polyfills: false}};
window.JsCallClient = function() { webkit.messageHandlers.peer.postMessage("call"); return null; };
</script>
<script src="benchpeer://r/ruffle.js"></script>
<script>
const player = window.RufflePlayer.newest().createPlayer();
player.style.width = "320px";
player.style.height = "240px";
document.body.appendChild(player);
player.ruffle().load({url: "benchpeer://r/movie.swf", allowScriptAccess: true, autoplay: "on",
                      unmuteOverlay: "hidden", splashScreen: false, preloader: false});
</script></body></html>)";

struct PeerState {
    std::string movie;
    int calls = 0;
};

void ServePeerFile(WebKitURISchemeRequest* request, gpointer user) {
    const auto* state = static_cast<PeerState*>(user);
    const std::string path = webkit_uri_scheme_request_get_path(request);
    std::string body;
    std::string type = "application/javascript";
    if (path == "/index.html") {
        body = kPeerPage;
        type = "text/html";
    } else if (path == "/movie.swf") {
        body = state->movie;
        type = "application/x-shockwave-flash";
    } else if (path.find('/', 1) == std::string::npos && path.find("..") == std::string::npos) {
        body = testing_support::ReadFile(std::string(RUFFLE_DIR) + path);
        if (path.size() > 5 && path.compare(path.size() - 5, 5, ".wasm") == 0) {
            type = "application/wasm";
        }
    }
    if (body.empty()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(body.data(), body.size()),
                                                               static_cast<gssize>(body.size()), g_free);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void OnPeerCall(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer user) {
    ++static_cast<PeerState*>(user)->calls;
}

// Seconds from creating a plain web view to the movie's first call in it; negative on failure.
double RunPeer(PeerState& state) {
    state.calls = 0;
    static WebKitWebContext* context = [&state] {
        WebKitWebContext* made = webkit_web_context_new();
        webkit_web_context_register_uri_scheme(made, "benchpeer", &ServePeerFile, &state, nullptr);
        // Ruffle refuses the "C" locale's language tag; the control sets the same.
        const gchar* languages[] = {"en-US", nullptr};
        webkit_web_context_set_preferred_languages(made, languages);
        return made;
    }();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 240);
    gtk_widget_show(window);
    const auto start = Clock::now();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::peer", G_CALLBACK(&OnPeerCall), &state);
    webkit_user_content_manager_register_script_message_handler(content, "peer");
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_object_unref(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "benchpeer://r/index.html");
    const bool called = PumpUntil([&] { return state.calls > 0; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    gtk_widget_destroy(window);
    PumpUntil([] { return true; });
    return called ? seconds : -1;
}

// Resident memory of this process and its descendants (the web and network processes), in MiB.
double TreeMemoryMiB() {
    const std::string self = std::to_string(getpid());
    double kib = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // Walk up the parents to see whether this process descends from us.
        std::string at = pid;
        bool ours = false;
        for (int depth = 0; depth < 8 && !at.empty() && at != "0" && at != "1"; ++depth) {
            if (at == self) {
                ours = true;
                break;
            }
            std::ifstream status("/proc/" + at + "/status");
            std::string line;
            at.clear();
            while (std::getline(status, line)) {
                if (line.rfind("PPid:", 0) == 0) {
                    at = std::to_string(std::atoi(line.c_str() + 5));
                }
            }
        }
        std::ifstream status("/proc/" + pid + "/status");
        std::string line;
        while (ours && std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) {
                kib += std::atof(line.c_str() + 6);
            }
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return kib / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        execlp("bash", "bash", WITH_DISPLAY, argv[0], nullptr);
        std::perror("bash");
        return 1;
    }
    if (!platform::ui::InitToolkit(&argc, &argv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const std::string movie = testing_support::ReadFile(PROBE_MOVIE);
    // One set for every control of the run, as the program has.
    platform::flash::FlashServices services;
    // The first start of each pays for the engine's caches; measure the second of each kind.
    PeerState peerState{movie, 0};
    Run(services, movie, false);
    RunPeer(peerState);
    const double cold = Run(services, movie, false);
    const double peer = RunPeer(peerState);
    const double warm = Run(services, movie, true);
    if (cold < 0 || warm < 0 || peer < 0) {
        std::fprintf(stderr,
                     "flash start: the movie never called (control %.2f s / %.2f s, plain view %.2f s)\n",
                     cold, warm, peer);
        return 1;
    }
    bench::Report("start to first movie call", "control", cold, "plain web view+Ruffle", peer);
    std::printf("%-34s started warm %.2f ms, cold %.2f ms: warm takes %.2f of cold (our own saving)\n",
                "flash control, warm vs cold", warm * 1e3, cold * 1e3, warm / cold);

    CProbeWindow window;
    window.CreateWindow({{50, 50, 320, 240}, "bench"});
    window.Show();
    embed::CShockwaveFlash flash(services);
    flash.Create("", true, {0, 0, 320, 240}, &window, 170);
    Load(flash, movie);
    PumpUntil([&] { return window.calls > 0; });
    std::printf("%-34s %.0f MiB resident, all processes, one movie running\n", "flash control memory",
                TreeMemoryMiB());
    return 0;
}
