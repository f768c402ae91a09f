#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace integration {

// One request as the server read it.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::vector<std::string> headerLines;  // in the order sent, without the request line
    std::string body;
    int sequence = 0;  // 0 for the first request the server read
};

// The connection a handler answers on.
class CServerConnection {
public:
    explicit CServerConnection(int fd, const std::atomic<bool>& stopping) : m_fd(fd), m_stopping(stopping) {}
    // Sends all bytes; false when the peer is gone or the server stops.
    bool Send(const std::string& bytes);
    // Ends the connection after this answer (no keep-alive).
    void Close() { m_close = true; }
    bool Closing() const { return m_close; }
    bool Stopping() const { return m_stopping.load(); }

private:
    int m_fd;
    const std::atomic<bool>& m_stopping;
    bool m_close = false;
};

// A small HTTP/1.1 server on a loopback port whose answers the test scripts per path, for the faults a
// real server does not produce on demand: bodies cut short, slow transfers, odd redirects. Each
// connection has a thread; requests on one connection are read one after the other (keep-alive).
class CScriptedServer {
public:
    using Handler = std::function<void(const RecordedRequest&, CServerConnection&)>;

    CScriptedServer() = default;
    ~CScriptedServer();
    CScriptedServer(const CScriptedServer&) = delete;
    CScriptedServer& operator=(const CScriptedServer&) = delete;

    // Routes paths that start with `prefix` to `handler` (the longest prefix wins). Set before Start.
    void Route(const std::string& prefix, Handler handler);
    bool Start();
    // Closes the listening socket and every connection, and waits for their threads.
    void Stop();

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    std::vector<RecordedRequest> Requests() const;
    // Waits (up to `limit`) until `count` requests have been read.
    bool WaitForRequests(size_t count, std::chrono::milliseconds limit) const;

    // A complete answer with a Content-Length.
    static std::string Answer(int status, const std::string& reason, const std::string& body,
                              const std::string& extraHeaders = "");

private:
    void AcceptLoop();
    void Serve(int fd);

    std::map<std::string, Handler> m_routes;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connectionThreads;
    std::vector<int> m_connections;
    std::vector<RecordedRequest> m_requests;
};

}  // namespace integration
