#pragma once

#include <set>
#include <string>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _SoupWebsocketConnection SoupWebsocketConnection;

namespace platform::flash {

// Carries a movie's TCP sockets to loopback ports. Ruffle opens a WebSocket for each Socket.connect;
// this relay accepts it on 127.0.0.1 at "/<token>/<port>", connects to 127.0.0.1:<port> and passes the
// bytes both ways unchanged; when one side closes, what it sent still reaches the other, which is closed
// after it. The relay runs on the user-interface thread's main loop. Connecting has a time-out, a relayed
// socket none: it lives as long as both sides keep it, however long it stays quiet. The token is random and
// known only to the control's page, and only ports the host allowed are reached, so no other program can use
// the relay as a proxy.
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
    void AllowPort(int port) { m_ports.insert(port); }

private:
    static void OnWebSocket(SoupServer* server, SoupServerMessage* message, const char* path,
                            SoupWebsocketConnection* connection, void* data);

    SoupServer* m_server = nullptr;
    std::string m_token;
    std::string m_prefix;
    std::set<int> m_ports;
};

}  // namespace platform::flash
