#pragma once

#include <map>
#include <string>

#include "platform/flash/RenderingChoice.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace platform::flash {

class CFlashView;

// What all Flash controls of the program share: one web context whose address scheme serves the
// control's page, Ruffle's runtime and each control's movie from memory, and whose language is one
// that Ruffle accepts whatever the process locale is. Its controls' views must be gone before it is.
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

    void AddView(WebKitWebView* view, CFlashView* owner);
    void RemoveView(WebKitWebView* view);

private:
    static void OnSchemeRequest(WebKitURISchemeRequest* request, void* data);
    void Serve(WebKitURISchemeRequest* request);

    WebKitWebContext* m_context = nullptr;
    bool m_renderingChosen = false;
    RenderingChoice m_rendering;
    std::map<WebKitWebView*, CFlashView*> m_views;
};

}  // namespace platform::flash
