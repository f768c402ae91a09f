/*
 * Answers HTTP requests with handlers chosen by path prefix and records what it read. Start opens
 * a loopback socket and an accept thread, which gives each connection its own Serve thread. Those
 * threads share the request list, connection list and thread list under one mutex, while the
 * routes are read without a lock and so must be complete before Start. Stop sets a flag that is
 * never cleared, so an object serves for one Start only.
 */
#include "support/ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/NginxServer.h"

namespace integration {

// send may take only part of the bytes, so the loop goes on from `done` and looks at the stop flag
// before each piece. MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE
// that would end the test process.
bool CServerConnection::Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        if (m_stopping.load()) {
            return false;
        }
        const ssize_t put = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

CScriptedServer::~CScriptedServer() {
    Stop();
}

// The prefix is given without the leading slash, which Serve adds when it compares. Routing the
// same prefix again replaces its handler.
void CScriptedServer::Route(const std::string& prefix, Handler handler) {
    m_routes[prefix] = std::move(handler);
}

std::string CScriptedServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

// Each line in `extraHeaders` must bring its own "\r\n", since the blank line that ends the head
// follows directly. A body of "no route" gives Content-Length: 8.
std::string CScriptedServer::Answer(int status, const std::string& reason, const std::string& body,
                                    const std::string& extraHeaders) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

bool CScriptedServer::Start() {
    m_listen = ListenOnLoopback(64, m_port);
    if (m_listen < 0) {
        return false;
    }
    m_acceptThread = std::thread(&CScriptedServer::AcceptLoop, this);
    return true;
}

void CScriptedServer::Stop() {
    // Only the first call does the work; the destructor's call after an explicit Stop returns
    // here.
    if (m_stopping.exchange(true)) {
        return;
    }
    if (m_listen >= 0) {
        // Shutting the socket down wakes the accept thread from its blocking call. The descriptor
        // is closed only after the join, so its number cannot be reused while that thread still
        // uses it.
        shutdown(m_listen, SHUT_RDWR);
    }
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    // The threads are moved out under the lock and joined without it, because Serve takes the same
    // mutex before it ends: joining under the lock would deadlock.
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (int fd : m_connections) {
            shutdown(fd, SHUT_RDWR);
        }
        threads.swap(m_connectionThreads);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (m_listen >= 0) {
        close(m_listen);
        m_listen = -1;
    }
}

std::vector<RecordedRequest> CScriptedServer::Requests() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_requests;
}

// Counts all requests since Start, not since this call, and polls every 5 ms.
bool CScriptedServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_requests.size() >= count) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void CScriptedServer::AcceptLoop() {
    while (!m_stopping.load()) {
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;  // the listening socket was shut down
        }
        // Descriptor and thread are registered under one lock, so Serve cannot try to remove its
        // entry before it is there. Finished threads stay in the list until Stop joins them.
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_stopping.load()) {
            close(fd);
            return;
        }
        m_connections.push_back(fd);
        m_connectionThreads.emplace_back(&CScriptedServer::Serve, this, fd);
    }
}

void CScriptedServer::Serve(int fd) {
    std::string buffer;
    char chunk[16384];
    bool open = true;
    // Appends what the peer sends next; false when it closed.
    const auto readMore = [&]() {
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(got));
        return true;
    };
    while (open && !m_stopping.load()) {
        // Read one request: the head up to the blank line, then Content-Length bytes of body.
        size_t headEnd;
        // `buffer` outlives the request, so bytes of a following request that arrived early are
        // found here without another recv.
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos && (open = readMore())) {
        }
        if (!open) {
            break;
        }
        RecordedRequest request;
        const std::string head = buffer.substr(0, headEnd);
        size_t lineStart = 0;
        bool first = true;
        size_t contentLength = 0;
        // The last header line has no "\r\n" left in `head`, so it ends at head.size(). For "GET
        // /a HTTP/1.1\r\nHost: x" the lines start at 0 and 17, and the next start, 26, is past the
        // size of 24.
        while (lineStart <= head.size()) {
            size_t lineEnd = head.find("\r\n", lineStart);
            if (lineEnd == std::string::npos) {
                lineEnd = head.size();
            }
            const std::string line = head.substr(lineStart, lineEnd - lineStart);
            if (first) {
                const size_t space = line.find(' ');
                const size_t second = line.find(' ', space + 1);
                request.method = line.substr(0, space);
                // With "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2
                // characters from 4.
                request.path = line.substr(space + 1, second - space - 1);
                first = false;
            } else if (!line.empty()) {
                request.headerLines.push_back(line);
                std::string lower = line;
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                if (lower.rfind("content-length:", 0) == 0) {
                    // 15 is the length of "content-length:"; stoul skips the blank after it.
                    contentLength = std::stoul(line.substr(15));
                }
            }
            lineStart = lineEnd + 2;
        }
        buffer.erase(0, headEnd + 4);
        // When the peer closes before the body is complete, the request is dropped: neither
        // recorded nor answered.
        while (buffer.size() < contentLength && (open = readMore())) {
        }
        if (!open) {
            break;
        }
        request.body = buffer.substr(0, contentLength);
        buffer.erase(0, contentLength);

        const Handler* handler = nullptr;
        size_t best = 0;
        for (const auto& [prefix, candidate] : m_routes) {
            // Lengths include the slash: for "/files/x" the route "files" counts 6 and beats the
            // empty prefix, which counts 1 and matches any path that starts with a slash.
            if (request.path.rfind("/" + prefix, 0) == 0 && prefix.size() + 1 >= best) {
                handler = &candidate;
                best = prefix.size() + 1;
            }
        }
        {
            // Recorded before the handler runs, so WaitForRequests can return while the answer is
            // still being sent. The handler runs without the lock, and a slow one does not hold up
            // other connections.
            std::lock_guard<std::mutex> guard(m_mutex);
            request.sequence = static_cast<int>(m_requests.size());
            m_requests.push_back(request);
        }
        CServerConnection connection(fd, m_stopping);
        if (handler != nullptr) {
            (*handler)(request, connection);
        } else {
            connection.Send(Answer(404, "Not Found", "no route"));
        }
        open = !connection.Closing();
    }
    shutdown(fd, SHUT_RDWR);
    // Removal and close share the lock, so Stop never shuts down a descriptor number that was
    // closed and given to something else.
    std::lock_guard<std::mutex> guard(m_mutex);
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), fd), m_connections.end());
    close(fd);
}

}  // namespace integration
