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

    // Before Start: listen on another loopback address than 127.0.0.1 (the whole 127/8 is bindable).
    void SetAddress(const std::string& address) { m_address = address; }
    // Before Start: more directives for the server block (e.g. "location = /a { return 302 ...; }").
    void SetServerDirectives(const std::string& directives) { m_directives = directives; }
    // Before Start: log every request's line; AccessLog reads what was logged so far.
    void KeepAccessLog() { m_accessLog = true; }
    std::string AccessLog() const;

    // Serves `root` (files by their relative path) on the address (127.0.0.1 unless set) at a free port.
    // Answers false with `error` set (and nginx's own error log) when nginx does not come up.
    bool Start(const std::string& root, std::string& error);
    void Stop();

    int Port() const { return m_port; }
    // "http://<address>:<port>/" followed by `path`.
    std::string Url(const std::string& path) const;

private:
    bool StartOnPort(const std::string& root, int port, std::string& error);

    std::string m_address = "127.0.0.1";
    std::string m_directives;
    bool m_accessLog = false;
    std::string m_directory;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 that nobody listens on at the moment of the call.
int FreeLoopbackPort();

// A socket listening on 127.0.0.1 at a port the system picks, which goes to `port`; -1 when none could be
// made.
int ListenOnLoopback(int backlog, int& port);

// True when something accepts connections on 127.0.0.1:port (or another loopback address).
bool CanConnect(int port, const std::string& address = "127.0.0.1");

}  // namespace integration
