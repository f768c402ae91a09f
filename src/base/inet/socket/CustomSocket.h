#pragma once

#include <sys/uio.h>

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/inet/socket/SocketResult.h"

namespace kolib::inet::socket {

// How the socket classes answer (this socket, the work socket and its packet pool, the server, its
// listener and its client list):
// - An operation that can fail answers a SocketResult: Done; WouldBlock when a non-blocking socket has
//   nothing to give or no room to take right now; Closed when the peer closed; Failed with the system
//   error code (errno). A transfer's result also carries the bytes that moved before it ended.
// - A question, or a hook that decides, answers bool (IsConnected, CheckMagic, BeforeStartThreads);
//   a reader or a counter answers its value (LocalPort, QueuedBytes, the packet reader's reads).
// - A factory answers a pointer; null means none (CreateClient refuses a connection that way).
// - Everything else answers nothing. An error on an open connection closes it through HandleError, so
//   its owner sees a disconnection, not a code; an error the owner must act on is logged where it
//   happens and answered as a SocketResult as well.

inline constexpr int kInvalidSocket = -1;

// Creates a socket; Done with the descriptor in `socketOut`, or Failed.
SocketResult CreateSocket(int family, int type, int protocol, int& socketOut);

// A socket descriptor with its state.
class CCustomSocket {
public:
    CCustomSocket() = default;
    CCustomSocket(const CCustomSocket&) = delete;
    CCustomSocket& operator=(const CCustomSocket&) = delete;
    virtual ~CCustomSocket();

    // The notifications run on the thread whose call noticed the change (for a server's connections, its
    // data thread; for a server's accept, the accept thread).
    virtual void OnConnected() {}
    virtual void OnDisconnected() {}
    virtual void OnError(int /*errorCode*/) {}
    virtual void NotifyConnected() { OnConnected(); }
    virtual void NotifyDisconnected() { OnDisconnected(); }
    // Reports the error, then closes an open socket (noticing the disconnection when it was connected).
    virtual void HandleError(int errorCode);
    // One recv: Done with the bytes received; Closed when the peer closed (the socket is then closed).
    // On a non-blocking socket WouldBlock when there is nothing, Failed on an error (handled by
    // HandleError, so the socket is closed); on a blocking one an error is Failed and changes nothing.
    virtual SocketResult Recv(void* buffer, size_t size, int flags);
    // send until all is gone: Done with the bytes sent (fewer than `length` when a non-blocking socket
    // took no more); WouldBlock when it took nothing; Closed when the peer closed; Failed on an error
    // (on a non-blocking socket handled by HandleError), carrying the bytes sent before it.
    virtual SocketResult Send(const void* data, size_t length, int flags);
    // Sends the parts in order with one call: Done with the bytes the kernel took (possibly fewer than
    // offered), WouldBlock when it took none, Closed when the peer closed, Failed on an error (the socket
    // is then closed).
    SocketResult SendVector(const iovec* parts, int count);

    void Close();
    void Attach(int socket);
    SocketResult SetBlocking(bool blocking);
    // Raise the socket's buffers to at least `bytes` (never shrink what the system chose).
    SocketResult SetReceiveBufferSize(int bytes);
    SocketResult SetSendBufferSize(int bytes);
    // Resolves `host` (a name or an IPv4 address) and binds to its first IPv4 address and `port`.
    SocketResult BindHost(const std::string& host, int port);
    SocketResult Listen(int backlog);
    // Waits up to `timeoutMs` for a connection: Done with the new socket and its peer address;
    // WouldBlock when none came (or it went again before it was taken); Failed on an error.
    SocketResult AcceptWait(int timeoutMs, int& acceptedSocket, sockaddr_in& peer);

    int GetSocket() const { return m_socket; }
    void SetSocket(int socket) { m_socket = socket; }
    bool IsConnected() const { return m_connected; }
    bool IsBlocking() const { return m_blocking; }
    const sockaddr_in& LocalAddress() const { return m_localAddress; }
    // The port the socket is bound to (after BindHost), in host order.
    int LocalPort() const { return ntohs(m_localAddress.sin_port); }

private:
    // Closes an open descriptor, noticing the disconnection first when it was connected.
    void CloseDescriptor();

    int m_socket = kInvalidSocket;
    sockaddr_in m_localAddress{};
    bool m_blocking = true;
    bool m_connected = false;
};

}  // namespace kolib::inet::socket
