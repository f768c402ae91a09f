#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

typedef struct _GInetSocketAddress GInetSocketAddress;

namespace platform::flash {

class CReachGate;

// Decides where a movie's Socket or XMLSocket may connect, as the Flash player did: the destination must
// lie in a range the movie may reach (see CReachGate: loopback, private and link-local addresses only
// where an operator host lies), and grant the socket by a socket policy (see CSocketPolicyCheck), asked
// from the very address the socket will then connect to, so a name that resolves elsewhere between the
// policy and the connection gains nothing. Each policy is asked with a time-out of kPolicyTimeLimitMs
// and read up to kMaxPolicyBytes. A grant holds for the run; a refusal is asked again next time (a
// game server may come up later) and logged once per host and port. Runs on the user-interface
// thread's main loop.
//
// Decisions still under way when the gate is destroyed are cancelled and answered with a refusal.
class CSocketGate {
public:
    explicit CSocketGate(CReachGate& reach);
    ~CSocketGate();
    CSocketGate(const CSocketGate&) = delete;
    CSocketGate& operator=(const CSocketGate&) = delete;

    // Answered once: the address to connect to (the callee takes a reference of its own if it keeps
    // it), or null with the reason.
    using Decision = std::function<void(GInetSocketAddress* address, const std::string& reason)>;
    void Decide(const std::string& host, int port, Decision done);

    // A grant as the page hands it to the relay: a one-time ticket for `address` (the gate keeps a
    // reference), redeemed once for a new reference of it, or null for an unknown or used ticket. Only
    // the last kMaxTickets stay redeemable.
    std::string IssueTicket(GInetSocketAddress* address);
    GInetSocketAddress* RedeemTicket(const std::string& ticket);

    static constexpr unsigned kPolicyTimeLimitMs = 3000;
    static constexpr size_t kMaxTickets = 64;
    static constexpr size_t kMaxPolicyBytes = 64 * 1024;

    struct Pending;  // one decision under way

private:
    void Resolve(Pending* pending);
    static void OnResolved(void* source, void* result, void* data);
    void Choose(Pending* pending, void* addresses);
    void AskNextPolicy(Pending* pending);
    void OnPolicyAnswer(Pending* pending, const std::string& answer, bool answered);
    void Finish(Pending* pending, bool granted, const std::string& reason);

    CReachGate& m_reach;
    std::shared_ptr<CSocketGate*> m_alive;
    std::set<Pending*> m_pending;
    std::set<std::string> m_granted;                                     // "address port" of every grant
    std::vector<std::pair<std::string, GInetSocketAddress*>> m_tickets;  // oldest first
};

}  // namespace platform::flash
