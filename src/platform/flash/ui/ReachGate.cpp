/*
 * Answers whether a movie's request may go to a server, at once or after up to two waits: the
 * look-ups of the operator's hosts, then a fetch of the server's crossdomain.xml. Decide parks
 * callers in m_afterLookups while look-ups run, and DecideNow parks them by server in
 * m_waitingForPolicy until FinishPolicy records the outcome in m_reach and answers them together.
 * The address behind a connection is judged separately, by Watch when it connects and by
 * IsAnswerAllowed once an answer is in. Callbacks of look-ups, fetches and watches hold a weak
 * token to the gate, so one that runs after the destructor only tidies up its own data.
 */
#include "platform/flash/ui/ReachGate.h"

#include <libsoup/soup.h>

#include <memory>

#include "base/Log.h"
#include "platform/flash/AddressRange.h"
#include "platform/flash/BadPorts.h"

namespace platform::flash {

namespace {

// The scheme is part of the key, so decisions for http and https on one host and port queue apart.
// DecideNow files waiters under this key and FinishPolicy collects them by it, so both must build
// it here.
std::string ServerKey(const WebOrigin& server) {
    return server.scheme + "://" + server.HostAndPort();
}

}  // namespace

// One request for a server's policy, from FetchPolicy to ReleaseFetch. It owns its message,
// cancellable and stream. The send, the read and the timer all carry a bare pointer to it, so it
// may be freed only from the callback of the operation that is pending.
struct CReachGate::PolicyFetch {
    std::weak_ptr<CReachGate*> gate;
    WebOrigin server;
    SoupMessage* message = nullptr;
    GCancellable* cancel = g_cancellable_new();
    GInputStream* stream = nullptr;
    // The asynchronous read writes straight into this storage, so it must not be resized until
    // OnPolicyRead has run.
    std::vector<uint8_t> buffer;
    std::string refusal;  // set when the connection was refused
    // GLib source id of the time limit; 0 once it has fired, so that ReleaseFetch does not remove
    // a source that no longer exists.
    unsigned timer = 0;
};

// Data of one "network-event" handler. `cancel` and `refusal` are borrowed from whoever called
// Watch, so the handler has to be disconnected before either goes away.
struct CReachGate::Watcher {
    std::weak_ptr<CReachGate*> gate;
    GCancellable* cancel;
    std::string* refusal;
};

// Holds its own copy of the host, because the answer may arrive when the gate and its list of
// origins are gone.
struct CReachGate::Lookup {
    std::weak_ptr<CReachGate*> gate;
    std::string host;
};

namespace {

// The gate a callback's token leads to, or null when it has gone.
CReachGate* GateOf(const std::weak_ptr<CReachGate*>& token) {
    // The lock ends with this function, so the plain pointer stays good afterwards only because
    // the gate and its callbacks share one thread.
    const std::shared_ptr<CReachGate*> alive = token.lock();
    return alive ? *alive : nullptr;
}

}  // namespace

// The whole fetch has its own time limit; the session's limit of each step lies beyond it.
CReachGate::CReachGate()
    : m_session(NewSession(kPolicyTimeLimitSeconds + 5)),
      m_alive(std::make_shared<CReachGate*>(this)),
      m_lookupCancel(g_cancellable_new()) {}

// Callers waiting in Decide are told no, whereas functions left in m_whenReady are dropped without
// being run. The token goes first, so no callback set off by the cancelling below can still find
// the gate.
CReachGate::~CReachGate() {
    m_alive.reset();
    g_cancellable_cancel(m_lookupCancel);
    g_object_unref(m_lookupCancel);
    // Their callbacks come later and find no gate: each then frees its fetch.
    for (PolicyFetch* fetch : m_fetches) {
        g_cancellable_cancel(fetch->cancel);
    }
    // Gathered into a local list, with both members emptied, before the first callback runs: a
    // callback then cannot disturb a container that is being walked.
    std::vector<Decision> waiting;
    for (auto& [server, decisions] : m_waitingForPolicy) {
        for (Decision& done : decisions) {
            waiting.push_back(std::move(done));
        }
    }
    for (auto& [server, done] : m_afterLookups) {
        waiting.push_back(std::move(done));
    }
    m_waitingForPolicy.clear();
    m_afterLookups.clear();
    for (const Decision& done : waiting) {
        done(false, "the program is ending");
    }
    g_object_unref(m_session);
}

// The caller owns the returned session and must unref it.
SoupSession* CReachGate::NewSession(unsigned timeoutSeconds) {
    SoupSession* session = soup_session_new();
    soup_session_set_timeout(session, timeoutSeconds);
    // Through a proxy the connected address would be the proxy's, and the proxy would choose where the
    // name leads: the checks below need the real server at the other end.
    soup_session_set_proxy_resolver(session, nullptr);
    return session;
}

// A host given by name delays decisions until OnLookedUp has run; one given as a number does not.
void CReachGate::AddOperatorAddress(const std::string& address) {
    if (!m_reach.AddOperatorAddress(address)) {
        return;
    }
    // Takes the last origin to be the one just added, so it relies on m_reach appending whenever
    // it returns true.
    const WebOrigin& origin = m_reach.OperatorOrigins().back();
    kolib::Log(kolib::kLogInfo, "flash: %s is the operator's; the movie reaches it freely",
               origin.HostAndPort().c_str());
    // A host that is itself an address needs no look-up: its range is opened on the spot and the
    // count below stays as it is.
    if (const std::optional<AddressRange> range = ClassifyAddressText(origin.host)) {
        m_reach.AllowRange(*range);
        return;
    }
    // Each look-up started must lead to one OnLookupDone, or decisions would wait for ever. With
    // two named hosts the count is 2; the first answer leaves 1 and everything still waits, the
    // second leaves 0 and releases it.
    ++m_lookupsUnderWay;
    g_resolver_lookup_by_name_async(g_resolver_get_default(), origin.host.c_str(), m_lookupCancel,
                                    reinterpret_cast<GAsyncReadyCallback>(OnLookedUp),
                                    new Lookup{m_alive, origin.host});
}

void CReachGate::OnLookedUp(void* source, void* result, void* data) {
    // Owned from here on, so every return below frees the record.
    std::unique_ptr<Lookup> lookup(static_cast<Lookup*>(data));
    const std::string& host = lookup->host;
    GError* error = nullptr;
    GList* addresses =
        g_resolver_lookup_by_name_finish(G_RESOLVER(source), static_cast<GAsyncResult*>(result), &error);
    CReachGate* alive = GateOf(lookup->gate);
    if (alive == nullptr) {
        // The look-up may have succeeded even though the gate is gone, so both possible results
        // are released.
        g_clear_error(&error);
        g_resolver_free_addresses(addresses);
        return;
    }
    CReachGate& gate = *alive;
    // A failed look-up opens no range, but it still goes on to OnLookupDone: one unresolvable
    // operator host must not hold up the decisions about other servers.
    if (addresses == nullptr) {
        kolib::Log(kolib::kLogWarning, "flash: the operator's host %s does not resolve: %s", host.c_str(),
                   error != nullptr ? error->message : "?");
        g_clear_error(&error);
    }
    // Every address counts, not just the first: a host that resolves to a public and a private
    // address opens the private range too.
    for (GList* item = addresses; item != nullptr; item = item->next) {
        GInetAddress* address = G_INET_ADDRESS(item->data);
        const AddressRange range =
            ClassifyAddress(g_inet_address_to_bytes(address), g_inet_address_get_native_size(address));
        // Logged before AllowRange, and only when a non-public range is opened for the first time;
        // afterwards the test could no longer tell.
        if (range != AddressRange::kPublic && !gate.m_reach.IsRangeAllowed(range)) {
            kolib::Log(kolib::kLogInfo,
                       "flash: the operator's host %s lies in the %s range; the movie may "
                       "reach that range",
                       host.c_str(), RangeName(range));
        }
        gate.m_reach.AllowRange(range);
    }
    g_resolver_free_addresses(addresses);
    gate.OnLookupDone();
}

void CReachGate::OnLookupDone() {
    if (--m_lookupsUnderWay > 0) {
        return;
    }
    // Both lists are swapped out before anything runs, because the callbacks may call Decide or
    // WhenReady and so append to the members.
    std::vector<std::pair<WebOrigin, Decision>> waiting;
    waiting.swap(m_afterLookups);
    std::vector<std::function<void()>> ready;
    ready.swap(m_whenReady);
    for (auto& [server, done] : waiting) {
        // Goes through Decide and not DecideNow: should a callback in this loop add an operator
        // address, the remaining decisions are parked again until its look-up is done.
        Decide(server, std::move(done));
    }
    for (const std::function<void()>& then : ready) {
        then();
    }
}

void CReachGate::WhenReady(std::function<void()> then) {
    if (m_lookupsUnderWay > 0) {
        m_whenReady.push_back(std::move(then));
        return;
    }
    // Runs inside this call, so a caller needs its own state in place beforehand.
    then();
}

// Gives one entry per origin, without scheme or port, so two origins that differ only in port give
// the same host twice.
std::vector<std::string> CReachGate::OperatorHosts() const {
    std::vector<std::string> hosts;
    for (const WebOrigin& origin : m_reach.OperatorOrigins()) {
        hosts.push_back(origin.host);
    }
    return hosts;
}

void CReachGate::NoteSocketRefusal(const std::string& host, int port, const std::string& reason) {
    const std::string target = host + ":" + std::to_string(port);
    // The "socket " prefix keeps these entries apart from those of NoteRefusal, so a refused HTTP
    // request does not silence the first message about a socket to the same host and port.
    if (m_reach.TakeFirstRefusal("socket " + target)) {
        kolib::Log(kolib::kLogWarning, "flash: the movie's socket may not reach %s: %s", target.c_str(),
                   reason.c_str());
    }
}

// Waits even for servers whose verdict is known, since `server` may turn out differently once all
// operator hosts are looked up. The server is copied, so the caller's object need not outlive the
// call.
void CReachGate::Decide(const WebOrigin& server, Decision done) {
    if (m_lookupsUnderWay > 0) {
        m_afterLookups.emplace_back(server, std::move(done));
        return;
    }
    DecideNow(server, std::move(done));
}

void CReachGate::DecideNow(const WebOrigin& server, Decision done) {
    // Comes before the operator test, so a refused port is closed on the operator's hosts as well.
    if (IsPortTheWebRefuses(server.port)) {
        done(false, "port " + std::to_string(server.port) + " is one the web refuses");
        return;
    }
    // Operator servers are never asked for a policy. This says nothing about the address they
    // resolve to, which Watch and IsAnswerAllowed judge.
    if (m_reach.IsOperator(server)) {
        done(true, "");
        return;
    }
    switch (m_reach.PolicyVerdict(server)) {
        case CMovieReach::Verdict::kGranted:
            done(true, "");
            return;
        case CMovieReach::Verdict::kRefused:
            done(false, m_reach.RefusalReason(server));
            return;
        case CMovieReach::Verdict::kUnknown:
            // Queued before the fetch starts, so FinishPolicy finds it. If three requests for a
            // new server arrive together, the first lands here and starts the fetch, the other two
            // meet kAsking and only join the queue, and one document answers all three.
            m_waitingForPolicy[ServerKey(server)].push_back(std::move(done));
            FetchPolicy(server);
            return;
        case CMovieReach::Verdict::kAsking:
            m_waitingForPolicy[ServerKey(server)].push_back(std::move(done));
            return;
    }
}

void CReachGate::FetchPolicy(const WebOrigin& server) {
    // Marks the server before anything is sent, so that later decisions join the queue instead of
    // starting a second fetch.
    m_reach.SetAsking(server);
    auto* fetch = new PolicyFetch{m_alive, server};
    m_fetches.insert(fetch);
    GUri* uri = g_uri_build(G_URI_FLAGS_NONE, server.scheme.c_str(), nullptr, server.host.c_str(),
                            server.port, "/crossdomain.xml", nullptr, nullptr);
    fetch->message = soup_message_new_from_uri("GET", uri);
    g_uri_unref(uri);
    // A redirect then comes back as a plain answer, which OnPolicySent turns down as, for
    // instance, "status 302": only the server itself can grant access to itself.
    soup_message_add_flags(fetch->message, SOUP_MESSAGE_NO_REDIRECT);
    // Has to precede the send, since the connection is made, and its event raised, during it.
    Watch(fetch->message, fetch->cancel, &fetch->refusal);
    // One timer covers both the send and the read. It only cancels; the pending operation then
    // ends with an error, and its callback finishes the fetch.
    fetch->timer = g_timeout_add_seconds(
        kPolicyTimeLimitSeconds,
        [](gpointer data) -> gboolean {
            auto* late = static_cast<PolicyFetch*>(data);
            // Returning G_SOURCE_REMOVE destroys the source, so its id must be forgotten here.
            late->timer = 0;
            g_cancellable_cancel(late->cancel);
            return G_SOURCE_REMOVE;
        },
        fetch);
    kolib::Log(kolib::kLogInfo, "flash: asking %s for its crossdomain.xml", ServerKey(server).c_str());
    soup_session_send_async(m_session, fetch->message, G_PRIORITY_DEFAULT, fetch->cancel,
                            reinterpret_cast<GAsyncReadyCallback>(OnPolicySent), fetch);
}

// Second stage of a fetch: only an answer from an allowed address with status 200 goes on to be
// read; every other outcome ends in FinishPolicy, or in ReleaseFetch when the gate is gone.
void CReachGate::OnPolicySent(void* source, void* result, void* data) {
    auto* fetch = static_cast<PolicyFetch*>(data);
    GError* error = nullptr;
    // Collected before the gate is looked for, because a stream that did open must be closed by
    // ReleaseFetch either way.
    fetch->stream = soup_session_send_finish(static_cast<SoupSession*>(source),
                                             static_cast<GAsyncResult*>(result), &error);
    CReachGate* gate = GateOf(fetch->gate);
    if (gate == nullptr) {
        g_clear_error(&error);
        ReleaseFetch(fetch);
        return;
    }
    if (fetch->stream == nullptr) {
        // The cancellable is also triggered by a refused address. The text is then wrong, but
        // harmless, as FinishPolicy puts fetch->refusal ahead of it.
        const std::string failure =
            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ? "no answer in time" : error->message;
        g_clear_error(&error);
        gate->FinishPolicy(fetch, nullptr, 0, failure);
        return;
    }
    // The reason is written into fetch->refusal itself, which makes FinishPolicy record a refusal
    // by address and not a missing policy.
    if (!gate->IsAnswerAllowed(fetch->message, fetch->refusal)) {
        gate->FinishPolicy(fetch, nullptr, 0, fetch->refusal);
        return;
    }
    const unsigned status = soup_message_get_status(fetch->message);
    if (status != SOUP_STATUS_OK) {
        gate->FinishPolicy(fetch, nullptr, 0, "status " + std::to_string(status));
        return;
    }
    // One byte more than allowed tells a document that is too large.
    fetch->buffer.resize(kMaxPolicyBytes + 1);
    g_input_stream_read_all_async(fetch->stream, fetch->buffer.data(), fetch->buffer.size(),
                                  G_PRIORITY_DEFAULT, fetch->cancel,
                                  reinterpret_cast<GAsyncReadyCallback>(OnPolicyRead), fetch);
}

// Last stage of a fetch. The read ends at the end of the document or with a full buffer, so
// `count` alone tells whether the document fitted.
void CReachGate::OnPolicyRead(void* source, void* result, void* data) {
    auto* fetch = static_cast<PolicyFetch*>(data);
    GError* error = nullptr;
    gsize count = 0;
    const bool read = g_input_stream_read_all_finish(G_INPUT_STREAM(source),
                                                     static_cast<GAsyncResult*>(result), &count, &error);
    CReachGate* gate = GateOf(fetch->gate);
    if (gate == nullptr) {
        g_clear_error(&error);
        ReleaseFetch(fetch);
        return;
    }
    // Bytes that arrived before the error are dropped: half a policy is never parsed.
    if (!read) {
        const std::string failure =
            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ? "no answer in time" : error->message;
        g_clear_error(&error);
        gate->FinishPolicy(fetch, nullptr, 0, failure);
        return;
    }
    // With a limit of 65536 bytes the buffer holds 65537: a count of 65536 is a complete document
    // that just fits, 65537 means there was at least that one byte too many.
    if (count > kMaxPolicyBytes) {
        gate->FinishPolicy(fetch, nullptr, 0, "larger than " + std::to_string(kMaxPolicyBytes) + " bytes");
        return;
    }
    gate->FinishPolicy(fetch, fetch->buffer.data(), count, "");
}

// Records the verdict, frees the fetch and answers everyone waiting for this server. An empty
// `failure` means that `data` holds the document.
void CReachGate::FinishPolicy(PolicyFetch* fetch, const uint8_t* data, size_t size,
                              const std::string& failure) {
    // Taken out first, so the destructor cannot reach a fetch that is freed below.
    m_fetches.erase(fetch);
    bool granted = false;
    std::string reason;
    // Tested before `failure`, because a connection cancelled for its address also reports a
    // failure.
    if (!fetch->refusal.empty()) {
        m_reach.SetRefused(fetch->server, fetch->refusal);  // where it lies, not what it answered
        reason = fetch->refusal;
    } else if (!failure.empty()) {
        m_reach.SetNoPolicy(fetch->server, failure);
        reason = m_reach.RefusalReason(fetch->server);
    } else {
        granted = m_reach.SetPolicy(fetch->server, ParseCrossDomainPolicy(data, size), reason) ==
                  CMovieReach::Verdict::kGranted;
    }
    kolib::Log(kolib::kLogInfo, "flash: %s %s the movie%s%s", ServerKey(fetch->server).c_str(),
               granted ? "admits" : "refuses", granted ? "" : ": ", reason.c_str());
    std::vector<Decision> waiting;
    // The queue is emptied and removed before any callback runs, so a callback that calls Decide
    // for this server again does not change the list being walked.
    waiting.swap(m_waitingForPolicy[ServerKey(fetch->server)]);
    m_waitingForPolicy.erase(ServerKey(fetch->server));
    // The fetch is freed before the callbacks; from here on only locals are used, so the loop
    // still works if a callback destroys the gate.
    ReleaseFetch(fetch);
    for (const Decision& done : waiting) {
        done(granted, reason);
    }
}

// Must run once per fetch and with no operation pending on it, since the callbacks would otherwise
// use freed memory.
void CReachGate::ReleaseFetch(PolicyFetch* fetch) {
    if (fetch->timer != 0) {
        g_source_remove(fetch->timer);
    }
    // The watch points at fetch->cancel and fetch->refusal, so it ends before they do.
    StopWatching(fetch->message);
    if (fetch->stream != nullptr) {
        // Gets no cancellable: fetch->cancel may already be cancelled, and the close should run
        // all the same. The operation keeps its own reference to the stream, so the unref below is
        // fine.
        g_input_stream_close_async(fetch->stream, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
        g_object_unref(fetch->stream);
    }
    g_object_unref(fetch->message);
    g_object_unref(fetch->cancel);
    delete fetch;
}

void CReachGate::Watch(SoupMessage* message, GCancellable* cancel, std::string* refusal) {
    // The closure owns the Watcher and deletes it when the handler is disconnected or the message
    // is finalised.
    g_signal_connect_data(
        message, "network-event", G_CALLBACK(OnNetworkEvent), new Watcher{m_alive, cancel, refusal},
        [](gpointer data, GClosure*) { delete static_cast<Watcher*>(data); }, GConnectFlags(0));
}

void CReachGate::StopWatching(SoupMessage* message) {
    // Matches by function and not by data, so it ends every watch on this message.
    g_signal_handlers_disconnect_matched(message, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(OnNetworkEvent), nullptr);
}

void CReachGate::OnNetworkEvent(SoupMessage*, int event, void* connection, Watcher* watcher) {
    CReachGate* gate = GateOf(watcher->gate);
    // At this event the connection stands, but neither a TLS handshake nor the request has gone
    // over it; cancelling now keeps the request from the peer.
    if (event != G_SOCKET_CLIENT_CONNECTED || gate == nullptr) {
        return;
    }
    GError* error = nullptr;
    GSocketAddress* peer = G_IS_SOCKET_CONNECTION(connection) ? g_socket_connection_get_remote_address(
                                                                    G_SOCKET_CONNECTION(connection), &error)
                                                              : nullptr;
    std::string refusal;
    if (peer == nullptr) {
        refusal = std::string("its address is unknown: ") + (error != nullptr ? error->message : "?");
        g_clear_error(&error);
    } else {
        gate->IsAddressAllowed(peer, refusal);  // sets the refusal when not
        g_object_unref(peer);
    }
    // The reason is stored before the cancel, so whoever sees the cancelled operation already
    // finds out why.
    if (!refusal.empty()) {
        *watcher->refusal = refusal;
        g_cancellable_cancel(watcher->cancel);
    }
}

bool CReachGate::IsAnswerAllowed(SoupMessage* message, std::string& refusal) const {
    GSocketAddress* peer = soup_message_get_remote_address(message);
    // An unknown peer counts as refused. The address is borrowed from the message, unlike the one
    // in OnNetworkEvent, and so is not released.
    if (peer == nullptr) {
        refusal = "its address is unknown";
        return false;
    }
    return IsAddressAllowed(peer, refusal);
}

// Leaves `refusal` untouched when it returns true; OnNetworkEvent relies on this and takes an
// empty text as permission.
bool CReachGate::IsAddressAllowed(GSocketAddress* address, std::string& refusal) const {
    if (!G_IS_INET_SOCKET_ADDRESS(address)) {
        refusal = "it is not reached over the internet protocol";
        return false;
    }
    GInetAddress* inet = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address));
    // The native size is 4 bytes for IPv4 and 16 for IPv6, which tells the two apart.
    const AddressRange range =
        ClassifyAddress(g_inet_address_to_bytes(inet), g_inet_address_get_native_size(inet));
    if (m_reach.IsRangeAllowed(range)) {
        return true;
    }
    gchar* text = g_inet_address_to_string(inet);
    refusal =
        std::string("it lies at ") + text + ", a " + RangeName(range) + " address, and no operator host does";
    g_free(text);
    return false;
}

void CReachGate::NoteRefusal(const WebOrigin& server, const std::string& reason) {
    // Counts by host and port, whatever the reason: a second refusal with another reason is not
    // logged.
    if (m_reach.TakeFirstRefusal(server.HostAndPort())) {
        kolib::Log(kolib::kLogWarning, "flash: the movie may not reach %s: %s", server.HostAndPort().c_str(),
                   reason.c_str());
    }
}

}  // namespace platform::flash
