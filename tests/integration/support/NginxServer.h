#pragma once

#include <sys/types.h>

#include <string>

namespace integration {

// A real nginx serving a directory on a loopback port, with its own configuration, logs and temporary
// files in a directory of its own. Started by the test, stopped (and waited for) on Stop or destruction.
class CNginxServer {
public:
    CNginxServer() = default;
    ~CNginxServer();
    CNginxServer(const CNginxServer&) = delete;
    CNginxServer& operator=(const CNginxServer&) = delete;

    // Serves `root` (files by their relative path) on 127.0.0.1 at a free port. Answers false with
    // `error` set (and nginx's own error log) when nginx does not come up.
    bool Start(const std::string& root, std::string& error);
    void Stop();

    // Set before Start: write every request to AccessLogPath() (off by default: benchmarks run on it).
    bool logAccess = false;
    std::string AccessLogPath() const { return m_directory + "/access.log"; }

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>/" followed by `path`.
    std::string Url(const std::string& path) const;

private:
    bool StartOnPort(const std::string& root, int port, std::string& error);

    std::string m_directory;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 that nobody listens on at the moment of the call.
int FreeLoopbackPort();

// True when something accepts connections on 127.0.0.1:port.
bool CanConnect(int port);

}  // namespace integration
