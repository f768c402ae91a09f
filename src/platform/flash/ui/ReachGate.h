#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/MovieReach.h"
#include "platform/flash/WebOrigin.h"

typedef struct _SoupSession SoupSession;
typedef struct _SoupMessage SoupMessage;
typedef struct _GSocketAddress GSocketAddress;
typedef struct _GCancellable GCancellable;

namespace platform::flash {

// Keeps the movies' HTTP within what the Flash player let a movie reach (see CMovieReach), for
// the whole run: it learns the operator's hosts and the address ranges they lie in, asks other servers
// for their "/crossdomain.xml" once, and checks the address each connection really reached, so a name
// that resolves elsewhere between two look-ups gains nothing. Everything runs on the user-interface
// thread's main loop.
//
// Look-ups and policy fetches still under way when the gate is destroyed are cancelled and end without
// it; decisions still waiting are answered with a refusal.
class CReachGate {
public:
    CReachGate();
    ~CReachGate();
    CReachGate(const CReachGate&) = delete;
    CReachGate& operator=(const CReachGate&) = delete;

    // Adds an operator address (texts that are not http or https addresses are ignored). Its host is
    // looked up: the ranges it resolves into may be reached from then on. Decisions wait for look-ups
    // under way.
    void AddOperatorAddress(const std::string& address);

    // Answered once, on the user-interface thread: whether a request may go to `server`, and why not.
    using Decision = std::function<void(bool allowed, const std::string& reason)>;
    void Decide(const WebOrigin& server, Decision done);

    // Watches the connections `message` makes: one whose peer lies in a refused range is cancelled
    // through `cancel` before anything is sent, with the reason in `*refusal`, which must stay valid
    // until StopWatching ends the watch. A watch that outlives the gate refuses nothing.
    void Watch(SoupMessage* message, GCancellable* cancel, std::string* refusal);
    static void StopWatching(SoupMessage* message);
    // Checks again, once the answer is in, the address the answer came from (set in `refusal` when
    // refused): nothing from a refused range reaches the movie, whatever the connection's history.
    bool IsAnswerAllowed(SoupMessage* message, std::string& refusal) const;

    // Logs a refusal, once per host and port.
    void NoteRefusal(const WebOrigin& server, const std::string& reason);
    // The same for a movie's socket.
    void NoteSocketRefusal(const std::string& host, int port, const std::string& reason);

    // Runs `then` once the operator hosts' look-ups under way are done (at once when none is); a gate
    // destroyed before drops it.
    void WhenReady(std::function<void()> then);
    // Whether a connection to `address` may be made, by the range it lies in; `refusal` says why not.
    bool IsAddressAllowed(GSocketAddress* address, std::string& refusal) const;
    // The operator's hosts: the domains the game movie counts as its own when a policy names them.
    std::vector<std::string> OperatorHosts() const;

    // A session for the movie's own requests: no proxy, so the connected address is the server's.
    static SoupSession* NewSession(unsigned timeoutSeconds);

    // The largest policy document read, and how long a policy may take to arrive.
    static constexpr size_t kMaxPolicyBytes = 64 * 1024;
    static constexpr unsigned kPolicyTimeLimitSeconds = 10;

private:
    struct PolicyFetch;
    struct Watcher;
    struct Lookup;
    void DecideNow(const WebOrigin& server, Decision done);
    void FetchPolicy(const WebOrigin& server);
    void FinishPolicy(PolicyFetch* fetch, const uint8_t* data, size_t size, const std::string& failure);
    // Frees a fetch's resources (FinishPolicy does, and a fetch that ends after the gate).
    static void ReleaseFetch(PolicyFetch* fetch);
    void OnLookupDone();
    static void OnLookedUp(void* source, void* result, void* data);
    static void OnPolicySent(void* source, void* result, void* data);
    static void OnPolicyRead(void* source, void* result, void* data);
    static void OnNetworkEvent(SoupMessage* message, int event, void* connection, Watcher* watcher);

    CMovieReach m_reach;
    SoupSession* m_session;  // the policy fetches
    // Callbacks of look-ups, fetches and watches find the gate through this token, which dies with it.
    std::shared_ptr<CReachGate*> m_alive;
    GCancellable* m_lookupCancel;      // cancelled with the gate
    std::set<PolicyFetch*> m_fetches;  // under way
    int m_lookupsUnderWay = 0;
    std::vector<std::pair<WebOrigin, Decision>> m_afterLookups;
    std::vector<std::function<void()>> m_whenReady;
    std::map<std::string, std::vector<Decision>> m_waitingForPolicy;  // by server
};

}  // namespace platform::flash
