/*
 * Runs the system's socket calls on one descriptor and turns their outcomes into SocketResult
 * values. A listening socket goes through BindHost, Listen and then AcceptWait; a connection is
 * handed over with Attach and then used by Recv, Send and SendVector. The blocking flag decides
 * what Recv and Send do on an error: a blocking socket stays open, a non-blocking one is closed
 * through HandleError.
 */
#include "base/inet/socket/CustomSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kolib::inet::socket {

SocketResult CreateSocket(int family, int type, int protocol, int& socketOut) {
    socketOut = ::socket(family, type | SOCK_CLOEXEC, protocol);
    return socketOut < 0 ? SocketResult::Failed(errno) : SocketResult::Done();
}

// Closes without notifying: the derived part is already destroyed here, so its overrides could no
// longer run.
CCustomSocket::~CCustomSocket() {
    if (m_socket != kInvalidSocket) {
        ::close(m_socket);
        m_socket = kInvalidSocket;
    }
}

void CCustomSocket::HandleError(int errorCode) {
    OnError(errorCode);
    CloseDescriptor();
}

// Also returns to blocking mode for the next Attach; a close through HandleError keeps the mode.
void CCustomSocket::Close() {
    CloseDescriptor();
    m_blocking = true;
}

void CCustomSocket::CloseDescriptor() {
    if (m_socket != kInvalidSocket) {
        // The hooks run before the close, so they still see the descriptor and IsConnected() as
        // true.
        if (m_connected) {
            NotifyDisconnected();
        }
        ::close(m_socket);
        m_socket = kInvalidSocket;
    }
    m_connected = false;
}

// Takes over the descriptor as a connected one and applies the mode chosen earlier. It neither
// closes a descriptor already held nor calls OnConnected.
void CCustomSocket::Attach(int socket) {
    m_socket = socket;
    if (socket == kInvalidSocket) {
        m_connected = false;
        return;
    }
    m_connected = true;
    const int flags = fcntl(socket, F_GETFL);
    const int wanted = m_blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (flags < 0 || fcntl(socket, F_SETFL, wanted) != 0) {
        // With the flag flipped, a later SetBlocking for the wanted mode tries fcntl again instead
        // of returning early.
        m_blocking = !m_blocking;
    }
}

SocketResult CCustomSocket::SetBlocking(bool blocking) {
    if (blocking == m_blocking) {
        return SocketResult::Done();
    }
    // Without a descriptor the mode is only remembered; Attach applies it.
    if (m_socket == kInvalidSocket) {
        m_blocking = blocking;
        return SocketResult::Done();
    }
    const int flags = fcntl(m_socket, F_GETFL);
    if (flags < 0 || fcntl(m_socket, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) != 0) {
        return SocketResult::Failed(errno);
    }
    m_blocking = blocking;
    return SocketResult::Done();
}

namespace {

// Makes a socket buffer at least `bytes` large. Linux sizes TCP buffers itself and grows them with the
// traffic; a fixed size turns that off, and a small one stalls every send on the peer's delayed
// acknowledgement (about 40 ms per buffer on loopback). So the size is only ever raised.
SocketResult EnsureBufferSize(int socket, int option, int bytes) {
    int current = 0;
    socklen_t length = sizeof current;
    if (getsockopt(socket, SOL_SOCKET, option, &current, &length) != 0) {
        return SocketResult::Failed(errno);
    }
    // With 131072 bytes in place, a request for 32768 changes nothing; with 16384 in place it goes
    // on to setsockopt.
    if (current >= bytes) {
        return SocketResult::Done();
    }
    return setsockopt(socket, SOL_SOCKET, option, &bytes, sizeof bytes) == 0 ? SocketResult::Done()
                                                                             : SocketResult::Failed(errno);
}

}  // namespace

SocketResult CCustomSocket::SetReceiveBufferSize(int bytes) {
    return EnsureBufferSize(m_socket, SO_RCVBUF, bytes);
}

SocketResult CCustomSocket::SetSendBufferSize(int bytes) {
    return EnsureBufferSize(m_socket, SO_SNDBUF, bytes);
}

SocketResult CCustomSocket::BindHost(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (resolved != 0 || found == nullptr) {
        // Only EAI_SYSTEM leaves its reason in errno; other resolver codes are not errno values,
        // so one fixed code stands for them.
        return SocketResult::Failed(resolved == EAI_SYSTEM ? errno : EADDRNOTAVAIL);
    }
    sockaddr_in address{};
    // Copied out because freeaddrinfo releases the memory it points to.
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A restarted service must get its port back although old connections still linger in TIME_WAIT.
    const int reuse = 1;
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return SocketResult::Failed(errno);
    }
    // Reads the address back so that LocalPort knows the port the system picked when `port` is 0.
    socklen_t length = sizeof m_localAddress;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&m_localAddress), &length);
    return SocketResult::Done();
}

SocketResult CCustomSocket::Listen(int backlog) {
    return ::listen(m_socket, backlog) == 0 ? SocketResult::Done() : SocketResult::Failed(errno);
}

SocketResult CCustomSocket::AcceptWait(int timeoutMs, int& acceptedSocket, sockaddr_in& peer) {
    acceptedSocket = kInvalidSocket;
    pollfd waiting{m_socket, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, timeoutMs);
    // A signal ends the wait early and counts as no connection, so the caller has to call again.
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        return SocketResult::WouldBlock();
    }
    if (ready < 0) {
        return SocketResult::Failed(errno);
    }
    socklen_t length = sizeof peer;
    const int accepted = ::accept4(m_socket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (accepted < 0) {
        // The connection may have gone again before it was taken.
        return errno == EAGAIN || errno == ECONNABORTED || errno == EINTR ? SocketResult::WouldBlock()
                                                                          : SocketResult::Failed(errno);
    }
    acceptedSocket = accepted;
    return SocketResult::Done();
}

SocketResult CCustomSocket::Recv(void* buffer, size_t size, int flags) {
    ssize_t got;
    do {
        got = ::recv(m_socket, buffer, size, flags);
    } while (got < 0 && errno == EINTR);
    // `size` must be above zero: recv also returns 0 for an empty buffer, which would count as the
    // peer's close here.
    if (got == 0) {
        Close();  // the peer closed
        return SocketResult::Closed();
    }
    if (got > 0) {
        return SocketResult::Done(static_cast<size_t>(got));
    }
    // Saved first, since the hooks and the close in HandleError may change errno.
    const int error = errno;
    if (m_blocking) {
        return SocketResult::Failed(error);
    }
    if (error == EAGAIN || error == EWOULDBLOCK) {
        return SocketResult::WouldBlock();
    }
    HandleError(error);
    return SocketResult::Failed(error);
}

SocketResult CCustomSocket::Send(const void* data, size_t length, int flags) {
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE,
        // which would by default end the process.
        const ssize_t put = ::send(m_socket, bytes + sent, length - sent, flags | MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put == 0) {
            Close();  // the peer closed
            return SocketResult::Closed(sent);
        }
        if (put < 0) {
            const int error = errno;
            if (m_blocking) {
                return SocketResult::Failed(error, sent);
            }
            if (error == EAGAIN || error == EWOULDBLOCK) {
                // If 6000 of 10000 bytes went out before the socket filled up, this is Done with
                // 6000, and the caller must keep the other 4000.
                return sent > 0 ? SocketResult::Done(sent) : SocketResult::WouldBlock();
            }
            HandleError(error);
            return SocketResult::Failed(error, sent);
        }
        sent += static_cast<size_t>(put);
    }
    return SocketResult::Done(sent);
}

// Does not loop over a partial send, which may end inside a part: of parts of 100 and 500 bytes,
// 300 taken means the first and 200 bytes of the second. The parts must hold at least one byte in
// total, as a result of 0 closes the socket. Unlike Send, it ignores the blocking flag, so an
// error closes a blocking socket too.
SocketResult CCustomSocket::SendVector(const iovec* parts, int count) {
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(parts);
    message.msg_iovlen = static_cast<size_t>(count);
    ssize_t put;
    do {
        put = ::sendmsg(m_socket, &message, MSG_NOSIGNAL);
    } while (put < 0 && errno == EINTR);
    if (put > 0) {
        return SocketResult::Done(static_cast<size_t>(put));
    }
    if (put == 0) {
        Close();
        return SocketResult::Closed();
    }
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
        return SocketResult::WouldBlock();
    }
    HandleError(error);
    return SocketResult::Failed(error);
}

}  // namespace kolib::inet::socket
