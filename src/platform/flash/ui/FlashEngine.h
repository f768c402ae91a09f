#pragma once

#include <map>
#include <string>

#include "platform/flash/RenderingChoice.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace platform::flash {

class CFlashView;
class CSocketGate;

// What all Flash controls of the program share: one web context whose address scheme serves the
// control's page, Ruffle's runtime and each control's movie from memory, and whose language is one
// that Ruffle accepts whatever the process locale is. Its controls' views must be gone before it is.
//
// A page asks it, at "socket/<port>/<host in hex>", whether its movie's socket may go there (see
// CSocketGate): the answer is a ticket for the relay, or 403. The page asks while the player opens the
// socket and waits for the answer, so that a refused socket fails in the movie as it did in the Flash
// player (an IO error, never a connection that then closes).
class CFlashEngine {
public:
    static constexpr const char* kScheme = "launcher-flash";

    CFlashEngine() = default;
    ~CFlashEngine();
    CFlashEngine(const CFlashEngine&) = delete;
    CFlashEngine& operator=(const CFlashEngine&) = delete;

    // The shared context, made on first use.
    WebKitWebContext* Context();
    // The address of the control's page.
    static std::string PageAddress();

    // How every control draws its movie, chosen once for this machine (see ChooseRendering).
    const RenderingChoice& Rendering();

    // The gate that decides the movies' sockets; none: every such question is refused. It must outlive
    // the engine.
    void SetSocketGate(CSocketGate* gate) { m_sockets = gate; }

    void AddView(WebKitWebView* view, CFlashView* owner);
    void RemoveView(WebKitWebView* view);

private:
    static void OnSchemeRequest(WebKitURISchemeRequest* request, void* data);
    void Serve(WebKitURISchemeRequest* request);
    void AnswerSocketQuestion(WebKitURISchemeRequest* request, const std::string& target);

    WebKitWebContext* m_context = nullptr;
    bool m_renderingChosen = false;
    RenderingChoice m_rendering;
    std::map<WebKitWebView*, CFlashView*> m_views;
    CSocketGate* m_sockets = nullptr;
};

}  // namespace platform::flash
