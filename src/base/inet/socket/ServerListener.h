#pragma once

#include <netinet/in.h>

#include <string>

#include "base/inet/socket/CustomSocket.h"
#include "base/inet/socket/SocketResult.h"

namespace kolib::inet::socket {

// The listening socket of a server: opened by the thread that starts the server, waited on by its accept
// thread, interrupted and closed by the thread that stops it. It only hands out accepted descriptors;
// the server decides what becomes of them.
class ServerListener {
public:
    // Connections the system may hold complete but not yet accepted.
    static constexpr int kBacklog = 128;

    ServerListener() = default;
    ServerListener(const ServerListener&) = delete;
    ServerListener& operator=(const ServerListener&) = delete;

    // Creates the socket, binds it to `host`:`port` and listens. A failed step is logged with the
    // server's `name` and answered; the socket then stays as far as it got, for Close.
    SocketResult Open(const std::string& name, const std::string& host, int port);
    // Waits up to `timeoutMs` for a connection, as CCustomSocket::AcceptWait. The accept thread.
    SocketResult AcceptWait(int timeoutMs, int& acceptedSocket, sockaddr_in& peer);
    // Makes a wait in AcceptWait end at once, and every later one too. The stopping thread, while the
    // accept thread may be waiting.
    void Interrupt();
    // Closes the socket. Only once the accept thread has ended.
    void Close();

    bool IsOpen() const { return m_socket.GetSocket() != kInvalidSocket; }
    // The port it is bound to, in host order (the one the system chose for port 0).
    int LocalPort() const { return m_socket.LocalPort(); }

private:
    CCustomSocket m_socket;
};

}  // namespace kolib::inet::socket
