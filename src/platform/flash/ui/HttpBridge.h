#pragma once

#include <cstddef>
#include <string>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _SoupSession SoupSession;
typedef struct _GCancellable GCancellable;
typedef struct _GError GError;

namespace platform::flash {

class CReachGate;

// Carries a movie's HTTP requests (URLLoader, Loader, sendToURL) from the control's page to the web and
// back, within what the Flash player let a movie reach (see CReachGate): the operator's hosts, servers
// whose crossdomain.xml grants the operator's domains, and no address in a loopback, private or
// link-local range unless an operator host lies there. http and https only; every redirect is judged
// again. A refused request fails in the movie as an IO error, and so does an answer past kMaxAnswerBytes
// or an exchange past kTimeLimitSeconds. The page's request body and the answer are read as they come,
// without holding up the user-interface thread. `gate` (not owned) decides, and must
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
    // The largest answer handed to the movie, and the time a whole exchange (all its hops, the answer
    // read to its end) may take; past either the movie's request fails as an IO error.
    static constexpr size_t kMaxAnswerBytes = 64 * 1024 * 1024;
    static constexpr unsigned kTimeLimitSeconds = 120;
    // Other limits for the exchanges started from now on (tests use small ones).
    void SetLimits(size_t maxAnswerBytes, unsigned timeLimitSeconds) {
        m_maxAnswerBytes = maxAnswerBytes;
        m_timeLimitSeconds = timeLimitSeconds;
    }

private:
    struct Exchange;
    static void Judge(Exchange* exchange);
    static void Send(Exchange* exchange);
    static void OnBodyRead(void* source, void* result, void* data);
    static void OnAnswered(void* source, void* result, void* data);
    static void ReadMore(Exchange* exchange);
    static void OnRead(void* source, void* result, void* data);
    static void Redirect(Exchange* exchange, unsigned status, const std::string& location);
    static void Answer(Exchange* exchange);
    static void TooLarge(Exchange* exchange);
    static void Failed(Exchange* exchange, GError* error);
    CReachGate& m_gate;
    SoupSession* m_session;
    GCancellable* m_cancel;  // cancelled when the control goes: no answer reaches a dead page
    size_t m_maxAnswerBytes = kMaxAnswerBytes;
    unsigned m_timeLimitSeconds = kTimeLimitSeconds;
};

}  // namespace platform::flash
