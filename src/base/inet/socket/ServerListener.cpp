/*
 * Opens, waits on and shuts down a listening TCP socket over IPv4. Stopping takes two steps in a
 * fixed order: Interrupt wakes the accept thread, and Close follows once that thread has ended.
 */
#include "base/inet/socket/ServerListener.h"

#include <sys/socket.h>

#include "base/Log.h"

namespace kolib::inet::socket {

SocketResult ServerListener::Open(const std::string& name, const std::string& host, int port) {
    int socket = kInvalidSocket;
    if (const SocketResult created = CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, socket); !created) {
        LogError(created.Error(), "创建%s服务套接字失败", name.c_str());
        return created;
    }
    // Handed over before binding, so that Close can release the descriptor when a later step
    // fails.
    m_socket.SetSocket(socket);
    if (const SocketResult bound = m_socket.BindHost(host, port); !bound) {
        LogError(bound.Error(), "绑定%s服务器套接字到%s:%d失败", name.c_str(), host.c_str(), port);
        return bound;
    }
    if (const SocketResult listening = m_socket.Listen(kBacklog); !listening) {
        LogError(listening.Error(), "无法在%s:%d端口监听%s服务", host.c_str(), port, name.c_str());
        return listening;
    }
    return SocketResult::Done();
}

SocketResult ServerListener::AcceptWait(int timeoutMs, int& acceptedSocket, sockaddr_in& peer) {
    return m_socket.AcceptWait(timeoutMs, acceptedSocket, peer);
}

void ServerListener::Interrupt() {
    if (IsOpen()) {
        // Shutdown wakes the waiting thread but keeps the descriptor open, so its number cannot go
        // to another file while that thread still uses it.
        shutdown(m_socket.GetSocket(), SHUT_RDWR);
    }
}

void ServerListener::Close() {
    m_socket.Close();
}

}  // namespace kolib::inet::socket
