#pragma once

#include <sys/uio.h>

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kolib::inet::socket {

inline constexpr int kInvalidSocket = -1;
// Receive and send answer this when a non-blocking socket has nothing to give or take right now.
inline constexpr int kWouldBlock = -2;

// Creates a socket; answers 0 and the descriptor, or the system error code.
int CreateSocket(int family, int type, int protocol, int& socketOut);

// A socket descriptor with its state. Functions answer 0 or the system error code (errno).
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
    // recv: the bytes received; 0 when the peer closed (the socket is then closed); on a non-blocking
    // socket kWouldBlock when there is nothing, -1 on an error (handled by HandleError).
    virtual int Recv(void* buffer, int size, int flags);
    // send until all is gone: the bytes sent; 0 when the peer closed; kWouldBlock when nothing could be
    // sent on a non-blocking socket; -1 on an error.
    virtual int Send(const void* data, int length, int flags);
    // Sends the parts in order with one call. Answers the bytes the kernel took (possibly fewer than
    // offered), kWouldBlock when it took none, 0 when the peer closed and -1 on an error (the socket is
    // then closed).
    int64_t SendVector(const iovec* parts, int count);

    void Close();
    void Attach(int socket);
    int SetBlocking(bool blocking);
    // Raise the socket's buffers to at least `bytes` (never shrink what the system chose).
    int SetReceiveBufferSize(int bytes);
    int SetSendBufferSize(int bytes);
    // Resolves `host` (a name or an IPv4 address) and binds to its first IPv4 address and `port`.
    int BindHost(const std::string& host, int port);
    int Listen(int backlog);
    // Waits up to `timeoutMs` for a connection: kWouldBlock when none came, 0 with the new socket and its
    // peer address, or the error code.
    int AcceptWait(int timeoutMs, int& acceptedSocket, sockaddr_in& peer);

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
