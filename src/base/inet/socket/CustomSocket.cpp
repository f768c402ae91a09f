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

int CreateSocket(int family, int type, int protocol, int& socketOut) {
    socketOut = ::socket(family, type | SOCK_CLOEXEC, protocol);
    return socketOut < 0 ? errno : 0;
}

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

void CCustomSocket::Close() {
    CloseDescriptor();
    m_blocking = true;
}

void CCustomSocket::CloseDescriptor() {
    if (m_socket != kInvalidSocket) {
        if (m_connected) {
            NotifyDisconnected();
        }
        ::close(m_socket);
        m_socket = kInvalidSocket;
    }
    m_connected = false;
}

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
        m_blocking = !m_blocking;
    }
}

int CCustomSocket::SetBlocking(bool blocking) {
    if (blocking == m_blocking) {
        return 0;
    }
    if (m_socket == kInvalidSocket) {
        m_blocking = blocking;
        return 0;
    }
    const int flags = fcntl(m_socket, F_GETFL);
    if (flags < 0 || fcntl(m_socket, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) != 0) {
        return errno;
    }
    m_blocking = blocking;
    return 0;
}

namespace {

// Makes a socket buffer at least `bytes` large. Linux sizes TCP buffers itself and grows them with the
// traffic; a fixed size turns that off, and a small one stalls every send on the peer's delayed
// acknowledgement (about 40 ms per buffer on loopback). So the size is only ever raised.
int EnsureBufferSize(int socket, int option, int bytes) {
    int current = 0;
    socklen_t length = sizeof current;
    if (getsockopt(socket, SOL_SOCKET, option, &current, &length) != 0) {
        return errno;
    }
    if (current >= bytes) {
        return 0;
    }
    return setsockopt(socket, SOL_SOCKET, option, &bytes, sizeof bytes) == 0 ? 0 : errno;
}

}  // namespace

int CCustomSocket::SetReceiveBufferSize(int bytes) {
    return EnsureBufferSize(m_socket, SO_RCVBUF, bytes);
}

int CCustomSocket::SetSendBufferSize(int bytes) {
    return EnsureBufferSize(m_socket, SO_SNDBUF, bytes);
}

int CCustomSocket::BindHost(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (resolved != 0 || found == nullptr) {
        return resolved == EAI_SYSTEM ? errno : EADDRNOTAVAIL;
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A restarted service must get its port back although old connections still linger in TIME_WAIT.
    const int reuse = 1;
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return errno;
    }
    socklen_t length = sizeof m_localAddress;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&m_localAddress), &length);
    return 0;
}

int CCustomSocket::Listen(int backlog) {
    return ::listen(m_socket, backlog) == 0 ? 0 : errno;
}

int CCustomSocket::AcceptWait(int timeoutMs, int& acceptedSocket, sockaddr_in& peer) {
    acceptedSocket = kInvalidSocket;
    pollfd waiting{m_socket, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, timeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        return kWouldBlock;
    }
    if (ready < 0) {
        return errno;
    }
    socklen_t length = sizeof peer;
    const int accepted = ::accept4(m_socket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (accepted < 0) {
        // The connection may have gone again before it was taken.
        return errno == EAGAIN || errno == ECONNABORTED || errno == EINTR ? kWouldBlock : errno;
    }
    acceptedSocket = accepted;
    return 0;
}

int CCustomSocket::Recv(void* buffer, int size, int flags) {
    ssize_t got;
    do {
        got = ::recv(m_socket, buffer, static_cast<size_t>(size), flags);
    } while (got < 0 && errno == EINTR);
    if (got == 0) {
        Close();  // the peer closed
        return 0;
    }
    if (got > 0) {
        return static_cast<int>(got);
    }
    if (m_blocking) {
        return static_cast<int>(got);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return kWouldBlock;
    }
    HandleError(errno);
    return -1;
}

int CCustomSocket::Send(const void* data, int length, int flags) {
    const char* bytes = static_cast<const char*>(data);
    int sent = 0;
    while (sent < length) {
        const ssize_t put =
            ::send(m_socket, bytes + sent, static_cast<size_t>(length - sent), flags | MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put == 0) {
            Close();  // the peer closed
            return 0;
        }
        if (put < 0) {
            if (m_blocking) {
                return sent;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return sent > 0 ? sent : kWouldBlock;
            }
            HandleError(errno);
            return -1;
        }
        sent += static_cast<int>(put);
    }
    return sent;
}

int64_t CCustomSocket::SendVector(const iovec* parts, int count) {
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(parts);
    message.msg_iovlen = static_cast<size_t>(count);
    ssize_t put;
    do {
        put = ::sendmsg(m_socket, &message, MSG_NOSIGNAL);
    } while (put < 0 && errno == EINTR);
    if (put > 0) {
        return put;
    }
    if (put == 0) {
        Close();
        return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return kWouldBlock;
    }
    HandleError(errno);
    return -1;
}

}  // namespace kolib::inet::socket
