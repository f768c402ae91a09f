/*
 * Decides whether a movie's socket may connect to a host and port, and answers with the very
 * address to connect to. Each decision is a Pending record that waits for the operator's look-ups,
 * has its host resolved, settles on one address in Choose and asks policy ports in turn until its
 * check is decided; Finish then answers and frees it. The asynchronous steps carry a bare pointer
 * to the record beside a weak token of the gate, and must test the token first, because the
 * destructor deletes the records. Apart from that, the gate keeps a bounded list of single-use
 * tickets that stand for addresses.
 */
#include "platform/flash/ui/SocketGate.h"

#include <gio/gio.h>

#include <optional>

#include "base/Log.h"
#include "base/string/RandomHex.h"
#include "platform/flash/CrossDomainPolicy.h"
#include "platform/flash/SocketPolicyCheck.h"
#include "platform/flash/ui/ReachGate.h"
#include "platform/flash/ui/SocketPolicyFetch.h"

namespace platform::flash {

// One decision under way, owned by the gate through m_pending until Finish or the destructor
// deletes it.
struct CSocketGate::Pending {
    std::string host;
    int port = 0;
    Decision done;
    GCancellable* cancel = g_cancellable_new();
    // Null until Choose finds an address the movie may reach; the record then owns this reference.
    GInetSocketAddress* address = nullptr;
    std::optional<CSocketPolicyCheck> check;

    ~Pending() {
        if (address != nullptr) {
            g_object_unref(address);
        }
        g_object_unref(cancel);
    }
};

namespace {

// `pending` may be used only while `gate` can still be locked.
struct Resolving {
    std::weak_ptr<CSocketGate*> gate;
    CSocketGate::Pending* pending;
};

std::string AddressKey(GInetSocketAddress* address, int port) {
    gchar* text = g_inet_address_to_string(g_inet_socket_address_get_address(address));
    std::string key = std::string(text) + " " + std::to_string(port);
    g_free(text);
    return key;
}

}  // namespace

CSocketGate::CSocketGate(CReachGate& reach) : m_reach(reach), m_alive(std::make_shared<CSocketGate*>(this)) {}

CSocketGate::~CSocketGate() {
    m_alive.reset();
    for (auto& [ticket, address] : m_tickets) {
        g_object_unref(address);
    }
    // Swapped out first, so that the callbacks below cannot change the set being walked. Look-ups
    // and fetches that end later find the token dead and leave the deleted records alone.
    std::set<Pending*> pending;
    pending.swap(m_pending);
    for (Pending* each : pending) {
        g_cancellable_cancel(each->cancel);
        each->done(nullptr, "the program is ending");
        delete each;
    }
}

std::string CSocketGate::IssueTicket(GInetSocketAddress* address) {
    const std::string ticket = kolib::string::RandomHex(16);
    if (ticket.empty()) {
        return "";
    }
    // New tickets go to the back, so the front one is the oldest; at the limit it is dropped along
    // with its reference and can no longer be redeemed.
    if (m_tickets.size() >= kMaxTickets) {
        g_object_unref(m_tickets.front().second);
        m_tickets.erase(m_tickets.begin());
    }
    // The list takes its own reference, and the caller keeps the one it had.
    m_tickets.emplace_back(ticket, G_INET_SOCKET_ADDRESS(g_object_ref(address)));
    return ticket;
}

// A ticket works once. The caller must unref the returned address; null means the ticket is
// unknown, already used or pushed out by newer ones.
GInetSocketAddress* CSocketGate::RedeemTicket(const std::string& ticket) {
    for (auto it = m_tickets.begin(); it != m_tickets.end(); ++it) {
        if (!ticket.empty() && it->first == ticket) {
            GInetSocketAddress* address = it->second;  // the list's reference passes to the caller
            m_tickets.erase(it);
            return address;
        }
    }
    return nullptr;
}

void CSocketGate::Decide(const std::string& host, int port, Decision done) {
    auto* pending = new Pending;
    pending->host = host;
    pending->port = port;
    pending->done = std::move(done);
    // Registered before WhenReady, which may run the function at once and go all the way to
    // Finish, deleting the record; `pending` must not be touched after that call.
    m_pending.insert(pending);
    // The ranges the movie may reach are known once the operator hosts are looked up.
    std::weak_ptr<CSocketGate*> token = m_alive;
    m_reach.WhenReady([token, pending] {
        if (const std::shared_ptr<CSocketGate*> alive = token.lock()) {
            (*alive)->Resolve(pending);
        }
    });
}

void CSocketGate::Resolve(Pending* pending) {
    if (GInetAddress* numeric = g_inet_address_new_from_string(pending->host.c_str())) {
        // A numeric host is wrapped in a list of one, so Choose handles it like a look-up's
        // result. The list owns the address, and freeing it releases both.
        GList* one = g_list_append(nullptr, numeric);
        Choose(pending, one);
        g_resolver_free_addresses(one);
        return;
    }
    g_resolver_lookup_by_name_async(g_resolver_get_default(), pending->host.c_str(), pending->cancel,
                                    reinterpret_cast<GAsyncReadyCallback>(OnResolved),
                                    new Resolving{m_alive, pending});
}

void CSocketGate::OnResolved(void* source, void* result, void* data) {
    std::unique_ptr<Resolving> resolving(static_cast<Resolving*>(data));
    GError* error = nullptr;
    GList* addresses =
        g_resolver_lookup_by_name_finish(G_RESOLVER(source), static_cast<GAsyncResult*>(result), &error);
    // The lock comes before any use of resolving->pending, which the destructor has deleted if the
    // gate is gone.
    const std::shared_ptr<CSocketGate*> alive = resolving->gate.lock();
    if (alive == nullptr) {  // the gate and its decisions are gone
        g_clear_error(&error);
        g_resolver_free_addresses(addresses);
        return;
    }
    if (addresses == nullptr) {
        const std::string why =
            std::string("its host does not resolve: ") + (error != nullptr ? error->message : "?");
        g_clear_error(&error);
        (*alive)->Finish(resolving->pending, false, why);
        return;
    }
    (*alive)->Choose(resolving->pending, addresses);
    g_resolver_free_addresses(addresses);
}

// The first address the movie may reach is the one asked for its policies and then connected to.
void CSocketGate::Choose(Pending* pending, void* list) {
    std::string refusal;
    for (GList* item = static_cast<GList*>(list); item != nullptr; item = item->next) {
        GSocketAddress* address =
            g_inet_socket_address_new(G_INET_ADDRESS(item->data), static_cast<guint16>(pending->port));
        std::string why;
        if (m_reach.IsAddressAllowed(address, why)) {
            // The reference moves to the record. The socket address holds its own reference to the
            // inner address, so the caller may free the list.
            pending->address = G_INET_SOCKET_ADDRESS(address);
            break;
        }
        // Keeps the first reason only: if two addresses are both refused, the movie is told about
        // the first.
        if (refusal.empty()) {
            refusal = why;
        }
        g_object_unref(address);
    }
    if (pending->address == nullptr) {
        Finish(pending, false, refusal);
        return;
    }
    // Only grants are remembered, for as long as the gate lives; a refused address is asked again
    // at the next attempt.
    if (m_granted.count(AddressKey(pending->address, pending->port)) != 0) {
        Finish(pending, true, "");
        return;
    }
    pending->check.emplace(pending->port, m_reach.OperatorHosts());
    AskNextPolicy(pending);
}

// Asks one policy port. OnPolicyAnswer comes back here until the check is decided, each time with
// the same address, so the policies come from the address that is later connected to.
void CSocketGate::AskNextPolicy(Pending* pending) {
    std::weak_ptr<CSocketGate*> token = m_alive;
    CSocketPolicyFetch::Start(pending->address, pending->check->NextPolicyPort(), kPolicyTimeLimitMs,
                              kMaxPolicyBytes, pending->cancel,
                              [token, pending](bool answered, const std::string& document) {
                                  if (const std::shared_ptr<CSocketGate*> alive = token.lock()) {
                                      (*alive)->OnPolicyAnswer(pending, document, answered);
                                  }
                              });
}

void CSocketGate::OnPolicyAnswer(Pending* pending, const std::string& answer, bool answered) {
    if (answered) {
        const CrossDomainPolicy policy =
            ParseCrossDomainPolicy(reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
        pending->check->OnPolicy(&policy);
    } else {
        // Null tells the check that this port gave no answer, which is not the same as a document
        // that grants nothing.
        pending->check->OnPolicy(nullptr);
    }
    if (!pending->check->Decided()) {
        AskNextPolicy(pending);
        return;
    }
    if (pending->check->Granted()) {
        m_granted.insert(AddressKey(pending->address, pending->port));
    }
    Finish(pending, pending->check->Granted(), pending->check->Reason());
}

void CSocketGate::Finish(Pending* pending, bool granted, const std::string& reason) {
    // Leaves the set before the callback runs, so a callback that destroys the gate does not get
    // the record deleted twice.
    m_pending.erase(pending);
    // Keeps the record alive to the end of the function: `done` is called out of it, and `reason`
    // may refer to text inside its check.
    std::unique_ptr<Pending> owned(pending);
    if (!granted) {
        m_reach.NoteSocketRefusal(pending->host, pending->port, reason);
    } else {
        gchar* text = g_inet_address_to_string(g_inet_socket_address_get_address(pending->address));
        kolib::Log(kolib::kLogInfo, "flash: the movie's socket to %s:%d goes to %s", pending->host.c_str(),
                   pending->port, text);
        g_free(text);
    }
    // The address is only lent for the call, as the record drops its reference on return; a
    // receiver that keeps it must take its own. Null stands for a refusal.
    pending->done(granted ? pending->address : nullptr, reason);
}

}  // namespace platform::flash
