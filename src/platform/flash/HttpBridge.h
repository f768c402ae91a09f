#pragma once

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _SoupSession SoupSession;
typedef struct _GCancellable GCancellable;

namespace platform::flash {

// Carries a movie's HTTP requests (URLLoader, Loader, sendToURL) from the control's page to the web and
// back. The Flash player read any answer a server gave, with no same-origin rule of a browser, so the
// page hands each request to the host and the host makes it: http and https only, redirects included.
class CHttpBridge {
public:
    CHttpBridge();
    ~CHttpBridge();
    CHttpBridge(const CHttpBridge&) = delete;
    CHttpBridge& operator=(const CHttpBridge&) = delete;

    // Answers a request of the control's page for "/http?<address>" with what the address answers.
    void Forward(WebKitURISchemeRequest* request);

private:
    static void OnAnswered(void* source, void* result, void* data);
    SoupSession* m_session;
    GCancellable* m_cancel;  // cancelled when the control goes: no answer reaches a dead page
};

}  // namespace platform::flash
