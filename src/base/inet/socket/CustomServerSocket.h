#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "base/inet/socket/ClientList.h"
#include "base/inet/socket/CustomServerClientSocket.h"
#include "base/inet/socket/ServerListener.h"
#include "base/inet/socket/SocketResult.h"

namespace kolib::inet::socket {

// A TCP server served by two threads. It has a listener (the listening socket) and a client list (the
// connections it owns) and coordinates them: the accept thread waits on the listener and makes
// connection objects that it adds to the list; the data thread runs the passes of every listed
// connection in cycles of up to five passes per 300 ms; a cycle ends early when no connection holds
// requests to parse. Between cycles the data thread waits on the connections' sockets (and a wake-up
// from the accept thread) with the pause as its time-out, so a request that arrives during the pause is
// parsed at once.
class CCustomServerSocket {
public:
    static constexpr int kPassesPerCycle = 5;
    static constexpr uint64_t kCyclePeriodMs = 300;
    static constexpr int kAcceptWaitMs = 3000;
    static constexpr int kMaxPauseMs = 20;
    static constexpr int kClientBufferSize = 32768;
    // Connections the system may hold complete but not yet accepted.
    static constexpr int kListenBacklog = ServerListener::kBacklog;
    // After a failed accept the thread waits this long before it tries again, doubling up to the most.
    static constexpr int kAcceptRetryFirstMs = 10;
    static constexpr int kAcceptRetryMostMs = 1000;

    CCustomServerSocket();
    virtual ~CCustomServerSocket();
    CCustomServerSocket(const CCustomServerSocket&) = delete;
    CCustomServerSocket& operator=(const CCustomServerSocket&) = delete;

    // The hooks, each with the thread that calls it.
    // A connection object for an accepted or adopted socket; null refuses it. Accept thread, or the
    // thread that adopts (never two at once).
    virtual CCustomServerClientSocket* CreateClient(int socket, const sockaddr_in& peer) = 0;
    // Deletes a connection: the accept thread for one refused after OnClientAccepted, the data thread
    // for a closed one, the thread that calls Stop or the destructor for those left at the end.
    virtual void DestroyClient(CCustomServerClientSocket* client) { delete client; }
    // First and last thing the data thread does.
    virtual void OnThreadStart() {}
    virtual void OnThreadStop() {}
    // A connection made by CreateClient, before the data thread sees it. Accept thread.
    virtual void OnClientAccepted(CCustomServerClientSocket* /*client*/) {}
    // After binding and listening, before either thread starts; false stops Start. Caller of Start.
    virtual bool BeforeStartThreads() { return true; }
    // Both threads have ended. Caller of Stop.
    virtual void OnStopped() {}
    // One pass over every connection; closed ones are destroyed. Data thread.
    virtual void CheckClients();
    // Destroys every connection. Data thread at its end; the destructor's thread after both threads.
    virtual void CloseAllClients();
    // Once in every pass of the server, after the connections' passes. Data thread.
    virtual void OnPeriodic() {}
    // One pass of the server: idle connections closed when descriptors ran short, CheckClients, then
    // OnPeriodic. Data thread.
    virtual void RunCycle();

    void SetName(const std::string& name) { m_name = name.substr(0, 255); }
    void SetHost(const std::string& host) { m_host = host.substr(0, 255); }
    void SetPort(int port) { m_port = port; }
    // The idle time of connections accepted from now on (their handshake time-out, for instance).
    void SetClientIdleAfter(uint64_t ms) { m_clientIdleAfterMs = ms; }
    const std::string& GetName() const { return m_name; }
    int GetPort() const { return m_port; }

    // Binds, listens and starts both threads: Done, or Failed (logged) with the code of the step that
    // failed (ECANCELED when BeforeStartThreads refused). Call Stop afterwards in either case.
    SocketResult Start();
    // Ends both threads and closes the listening socket. Derived servers call it in their destructor,
    // before their own members go: the data thread calls their overrides until it ends.
    void Stop();
    bool IsRunning() const { return m_acceptStopped.load() == 0; }

    // Serves a connection made inside the process (one end of a socket pair) as if it had been accepted.
    // False when the server is not running or the connection is refused; the descriptor is then closed.
    bool AdoptConnection(int socket);
    // Before Start: connections accepted on the listening socket are closed at once, so that only
    // adopted ones are served (the port stays taken, as the name the peer knows the service by).
    void SetServesOnlyAdopted(bool only) { m_onlyAdopted = only; }
    // The port the server listens on, in host order (the one the system chose for port 0), once started.
    int LocalPort() const { return m_listener.LocalPort(); }

protected:
    // The connections the data thread serves (see ClientList for who may do what).
    ClientList& Clients() { return m_clients; }

private:
    void AcceptThreadRoutine();
    void DataThreadRoutine();
    // Waits up to `pauseMs` for data on any client socket or a new client.
    void PauseUntilWork(int pauseMs);
    // A connection holds received requests that the next pass would parse. Data thread.
    bool AnyClientHasReadyInput();
    void Wake();
    // Waits `ms` or until Stop, whichever comes first.
    void AcceptBackOff(int ms);
    // When the accept thread ran out of descriptors, closes the connections that sit idle. Data thread.
    void ReclaimIdleClients();
    // Sets up and lists an accepted or adopted connection; false when it was refused (and closed).
    bool TakeConnection(int socket, const sockaddr_in& peer);

    std::atomic<int> m_acceptStopped{1};
    std::atomic<int> m_dataStopped{1};
    std::atomic<bool> m_descriptorsShort{false};
    std::atomic<uint64_t> m_clientIdleAfterMs{CCustomServerClientSocket::kIdleAfterMs};
    std::string m_name;
    std::string m_host = "127.0.0.1";
    int m_port = 0;
    std::thread m_acceptThread;
    std::thread m_dataThread;
    ServerListener m_listener;
    ClientList m_clients;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    bool m_onlyAdopted = false;
    bool m_refusalLogged = false;  // accept thread
    std::mutex m_takeLock;         // one connection set up at a time: CreateClient runs on two threads
};

}  // namespace kolib::inet::socket
