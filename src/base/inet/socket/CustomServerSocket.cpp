#include "base/inet/socket/CustomServerSocket.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "base/Log.h"
#include "base/Tick.h"

namespace kolib::inet::socket {

CCustomServerSocket::CCustomServerSocket()
    : m_clients([this](CCustomServerClientSocket* client) { DestroyClient(client); }) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = pipeEnds[0];
        m_wakeWrite = pipeEnds[1];
    }
}

CCustomServerSocket::~CCustomServerSocket() {
    Stop();
    CloseAllClients();
    if (m_wakeRead >= 0) {
        close(m_wakeRead);
        close(m_wakeWrite);
    }
}

SocketResult CCustomServerSocket::Start() {
    int expected = 1;
    if (!m_acceptStopped.compare_exchange_strong(expected, 0)) {
        return SocketResult::Done();
    }
    if (const SocketResult opened = m_listener.Open(m_name, m_host, m_port); !opened) {
        return opened;
    }
    if (!BeforeStartThreads()) {
        return SocketResult::Failed(ECANCELED);
    }
    m_dataStopped = 0;
    try {
        m_acceptThread = std::thread(&CCustomServerSocket::AcceptThreadRoutine, this);
    } catch (const std::system_error& error) {
        LogError(error.code().value(), "创建%s服务器连接接受线程失败", m_name.c_str());
        m_dataStopped = 1;
        return SocketResult::Failed(error.code().value());
    }
    try {
        m_dataThread = std::thread(&CCustomServerSocket::DataThreadRoutine, this);
    } catch (const std::system_error& error) {
        LogError(error.code().value(), "创建%s服务器数据处理线程失败", m_name.c_str());
        return SocketResult::Failed(error.code().value());
    }
    return SocketResult::Done();
}

void CCustomServerSocket::Stop() {
    int expected = 0;
    if (!m_acceptStopped.compare_exchange_strong(expected, 1)) {
        return;
    }
    // Wakes the accept thread out of its wait at once instead of after up to one accept wait.
    m_listener.Interrupt();
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    m_dataStopped = 1;  // also when the accept thread never ran
    m_listener.Close();
    Wake();
    if (m_dataThread.joinable()) {
        m_dataThread.join();
    }
    OnStopped();
}

void CCustomServerSocket::Wake() {
    if (m_wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = write(m_wakeWrite, &byte, 1);
    }
}

void CCustomServerSocket::AcceptBackOff(int ms) {
    for (int waited = 0; waited < ms && m_acceptStopped.load() == 0; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void CCustomServerSocket::AcceptThreadRoutine() {
    int retryMs = kAcceptRetryFirstMs;
    while (m_acceptStopped.load() == 0) {
        int accepted = kInvalidSocket;
        sockaddr_in peer{};
        const SocketResult result = m_listener.AcceptWait(kAcceptWaitMs, accepted, peer);
        if (m_acceptStopped.load() != 0) {
            if (accepted != kInvalidSocket) {
                close(accepted);
            }
            break;
        }
        if (result.IsWouldBlock()) {
            continue;
        }
        if (!result) {
            // An accept error passes (descriptors or memory run short for a while): the service goes on
            // after a pause that grows while the error lasts, so a pending connection is no busy loop.
            const int error = result.Error();
            LogError(error, "CCustomServerSocket::ServerSocketAcceptThreadRoutine错误");
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                m_descriptorsShort = true;
                Wake();
            }
            AcceptBackOff(retryMs);
            retryMs = std::min(retryMs * 2, kAcceptRetryMostMs);
            continue;
        }
        retryMs = kAcceptRetryFirstMs;
        if (m_onlyAdopted) {
            // Another program, of this user or another: the service is the process's own.
            if (!m_refusalLogged) {
                m_refusalLogged = true;
                Log(kLogWarning, "%s: a connection from another program was refused", m_name.c_str());
            }
            close(accepted);
            continue;
        }
        if (!TakeConnection(accepted, peer)) {
            continue;
        }
        Log(kLogInfo, "接入新连接");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_dataStopped = 1;
    Wake();
}

bool CCustomServerSocket::TakeConnection(int socket, const sockaddr_in& peer) {
    std::lock_guard<std::mutex> lock(m_takeLock);
    CCustomServerClientSocket* client = CreateClient(socket, peer);
    if (client != nullptr) {
        client->SetIdleAfter(m_clientIdleAfterMs.load());
    }
    if (client == nullptr) {
        LogError(0, "无法将%s套接字接受的连接设置为非阻塞模式", m_name.c_str());
        close(socket);
        return false;
    }
    if (const SocketResult made = client->SetBlocking(false); !made) {
        LogError(made.Error(), "无法将%s套接字接受的连接设置为非阻塞模式", m_name.c_str());
        delete client;
        return false;
    }
    if (const SocketResult sized = client->SetReceiveBufferSize(kClientBufferSize); !sized) {
        LogError(sized.Error(), "无法将%s套接字接受的连接调整接受缓冲区大小", m_name.c_str());
    }
    if (const SocketResult sized = client->SetSendBufferSize(kClientBufferSize); !sized) {
        LogError(sized.Error(), "无法将%s套接字接受的连接调整发送缓冲区大小", m_name.c_str());
    }
    // Replies go out whole as soon as they are queued: without this, the tail of each reply waits for
    // the peer's delayed acknowledgement (up to 40 ms on Linux) before it is sent.
    const int noDelay = 1;
    setsockopt(client->GetSocket(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    OnClientAccepted(client);
    if (!client->IsConnected()) {
        DestroyClient(client);
        return false;
    }
    m_clients.Add(client);
    Wake();
    return true;
}

bool CCustomServerSocket::AdoptConnection(int socket) {
    if (!IsRunning()) {
        close(socket);
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return TakeConnection(socket, peer);
}

void CCustomServerSocket::PauseUntilWork(int pauseMs) {
    std::vector<pollfd> waiting;
    if (m_wakeRead >= 0) {
        waiting.push_back({m_wakeRead, POLLIN, 0});
    }
    for (int i = 0; i < m_clients.Count(); ++i) {
        CCustomServerClientSocket* client = m_clients.At(i);
        if (client->IsConnected() && client->HasReadyInput() && client->WantsToReceive()) {
            pauseMs = 0;  // requests that arrived in the last pass are parsed now, not after the pause
        }
        if (client->IsConnected()) {
            // A connection over its reply limit is not read: waiting for its requests would wake the
            // thread at once, again and again, while the peer's data sits in the socket.
            const short events = static_cast<short>((client->WantsToReceive() ? POLLIN : 0) |
                                                    (client->HasQueuedPackets() ? POLLOUT : 0));
            waiting.push_back({client->GetSocket(), events, 0});
        }
    }
    if (waiting.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        return;
    }
    ::poll(waiting.data(), waiting.size(), pauseMs);
    if (m_wakeRead >= 0 && (waiting[0].revents & POLLIN)) {
        char drain[64];
        while (read(m_wakeRead, drain, sizeof drain) > 0) {
        }
    }
}

bool CCustomServerSocket::AnyClientHasReadyInput() {
    for (int i = 0; i < m_clients.Count(); ++i) {
        CCustomServerClientSocket* client = m_clients.At(i);
        if (client->IsConnected() && client->HasReadyInput() && client->WantsToReceive()) {
            return true;
        }
    }
    return false;
}

void CCustomServerSocket::DataThreadRoutine() {
    OnThreadStart();
    while (m_dataStopped.load() == 0) {
        const uint64_t t0 = GetTickMs();
        RunCycle();
        int passes = 1;
        int pause = 1;
        for (;;) {
            const uint64_t spent = GetTickMs() - t0;
            if (spent >= kCyclePeriodMs) {
                pause = 1;
                break;
            }
            // A pass only pays when a connection has requests to parse; otherwise the thread waits on
            // the sockets, which wake it for new requests and for room to send queued replies.
            if (passes >= kPassesPerCycle || !AnyClientHasReadyInput()) {
                pause = static_cast<int>(std::min<uint64_t>(kMaxPauseMs, kCyclePeriodMs - spent));
                break;
            }
            RunCycle();
            ++passes;
        }
        PauseUntilWork(pause);
    }
    OnThreadStop();
    CloseAllClients();
}

void CCustomServerSocket::RunCycle() {
    ReclaimIdleClients();
    CheckClients();
    OnPeriodic();
}

void CCustomServerSocket::ReclaimIdleClients() {
    if (!m_descriptorsShort.exchange(false)) {
        return;
    }
    // Waiting connections need descriptors more than connections that have not used theirs for a while.
    m_clients.TakeAdded();
    for (int i = 0; i < m_clients.Count(); ++i) {
        CCustomServerClientSocket* client = m_clients.At(i);
        if (client->IsConnected() && client->IsIdle()) {
            Log(kLogInfo, "descriptors run short: closing an idle %s connection", m_name.c_str());
            client->Close();
        }
    }
}

void CCustomServerSocket::CheckClients() {
    m_clients.RunPasses([](const CCustomServerClientSocket& client) { return !client.IsConnected(); });
}

void CCustomServerSocket::CloseAllClients() {
    m_clients.CloseAll();
}

}  // namespace kolib::inet::socket
