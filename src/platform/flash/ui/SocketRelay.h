#pragma once

#include <functional>
#include <map>
#include <string>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _SoupWebsocketConnection SoupWebsocketConnection;

namespace platform::flash {

class CSocketGate;

// Carries a movie's TCP sockets. Ruffle opens a WebSocket for each Socket.connect; this relay accepts it
// on 127.0.0.1 at "/<token>/<port>", connects to 127.0.0.1:<port> (the file service: only ports the host
// allowed), or at "/<token>/to/<ticket>" to the address the socket gate allowed and gave the
// ticket for (see CSocketGate), and passes the bytes both ways unchanged; when one side closes, what it sent
// still reaches the other, which is closed after it. The relay runs on the user-interface thread's main loop.
// Connecting has a time-out, a relayed socket none: it lives as long as both sides keep it, however long it
// stays quiet. The token is random and known only to the control's page, and only destinations the host or
// the gate allowed are reached, so no other program can use the relay as a proxy.
//
// Destroying the relay stops it listening; sockets it relays already live on by themselves.
class CSocketRelay {
public:
    CSocketRelay() = default;
    ~CSocketRelay();
    CSocketRelay(const CSocketRelay&) = delete;
    CSocketRelay& operator=(const CSocketRelay&) = delete;

    // Starts listening (once); false when no loopback port can be had.
    bool Start();
    // The address prefix the page gives Ruffle: "ws://127.0.0.1:<port>/<token>/"; empty before Start.
    std::string Prefix() const { return m_prefix; }
    // Sockets to 127.0.0.1:`port` are relayed: to a connection `openInProcess` makes inside the process
    // (a descriptor the relay then owns; -1 closes the page's socket), or without it to the port itself.
    void AllowPort(int port, std::function<int()> openInProcess = {}) {
        m_ports[port] = std::move(openInProcess);
    }
    // The gate that decides the other destinations; none: only allowed ports are reached. It must outlive
    // the relay.
    void SetSocketGate(CSocketGate* gate) { m_gate = gate; }

private:
    static void OnWebSocket(SoupServer* server, SoupServerMessage* message, const char* path,
                            SoupWebsocketConnection* connection, void* data);

    SoupServer* m_server = nullptr;
    std::string m_token;
    std::string m_prefix;
    std::map<int, std::function<int()>> m_ports;
    CSocketGate* m_gate = nullptr;
};

}  // namespace platform::flash
