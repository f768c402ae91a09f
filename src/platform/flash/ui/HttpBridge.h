#pragma once

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _SoupSession SoupSession;
typedef struct _GCancellable GCancellable;

namespace platform::flash {

class CReachGate;

// Carries a movie's HTTP requests (URLLoader, Loader, sendToURL) from the control's page to the web and
// back, within what the Flash player let a movie reach (see CReachGate): the operator's hosts, servers
// whose crossdomain.xml grants the operator's domains, and no address in a loopback, private or
// link-local range unless an operator host lies there. http and https only; every redirect is judged
// again. A refused request fails in the movie as an IO error. `gate` (not owned) decides, and must
// outlive the bridge; an exchange that ends after its bridge no longer asks it.
class CHttpBridge {
public:
    explicit CHttpBridge(CReachGate& gate);
    ~CHttpBridge();
    CHttpBridge(const CHttpBridge&) = delete;
    CHttpBridge& operator=(const CHttpBridge&) = delete;

    // Answers a request of the control's page for "/http?<address>" with what the address answers.
    void Forward(WebKitURISchemeRequest* request);

    // Redirects followed for one request at most.
    static constexpr int kMaxRedirects = 20;

private:
    struct Exchange;
    static void Judge(Exchange* exchange);
    static void Send(Exchange* exchange);
    static void OnAnswered(void* source, void* result, void* data);
    CReachGate& m_gate;
    SoupSession* m_session;
    GCancellable* m_cancel;  // cancelled when the control goes: no answer reaches a dead page
};

}  // namespace platform::flash
