/*
 * Runs a real nginx for the tests, along with small loopback socket helpers that other test
 * servers use too. Start makes a private directory, picks a free port and hands both to
 * StartOnPort, which writes the configuration, spawns nginx and polls until the port accepts a
 * connection or the process ends. The process id is stored only once nginx answers, so failed
 * attempts must clean up their own child. Stop ends the process first and deletes the directory
 * afterwards; logs have to be read before that.
 */
#include "support/NginxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace integration {

namespace {

// Port 0 asks the system to choose a free port at bind; getsockname then tells which one it was.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A file that cannot be opened gives an empty string, so a log nginx has not made yet reads as
// empty.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The socket is bound but never listens, and is closed before the return, so the port is only a
// suggestion that another process can take. 0 means no port was found.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// The caller owns the returned descriptor and must close it. On failure `port` keeps its old
// value.
int ListenOnLoopback(int backlog, int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// `host` has to be a dotted IPv4 address, as names are not resolved here.
bool CanConnect(int port, const std::string& host) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

CNginxServer::~CNginxServer() {
    Stop();
}

std::string CNginxServer::Url(const std::string& path) const {
    return "http://" + m_address + ":" + std::to_string(m_port) + "/" + path;
}

std::string CNginxServer::AccessLog() const {
    return ReadText(m_directory + "/access.log");
}

bool CNginxServer::Start(const std::string& root, std::string& error) {
    Stop();
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, so the path needs a writable string, which
    // then holds the real directory name. An empty TMPDIR counts as unset.
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/launcher-nginx-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a directory for nginx";
        return false;
    }
    m_directory = pattern;
    // The port is free when chosen but may be taken before nginx binds it: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (StartOnPort(root, FreeLoopbackPort(), error)) {
            return true;
        }
    }
    return false;
}

bool CNginxServer::StartOnPort(const std::string& root, int port, std::string& error) {
    const std::string& d = m_directory;
    {
        // The inner block closes the stream, which flushes the file to disk before nginx is
        // started to read it. Each attempt truncates the file and writes its own port.
        std::ofstream conf(d + "/nginx.conf", std::ios::trunc);
        // One process in the foreground, running as the test's user; nothing outside its directory.
        conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
             << "error_log " << d << "/error.log warn;\npid " << d << "/nginx.pid;\n"
             << "events { worker_connections 1024; }\n"
             << "http {\n  log_format line '$request';\n"
             << "  access_log " << (m_accessLog ? d + "/access.log line" : std::string("off")) << ";\n"
             << "  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 100000;\n"
             << "  default_type application/octet-stream;\n"
             << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
             << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
             << "  scgi_temp_path " << d << "/scgi;\n"
             << "  server {\n    listen " << m_address << ":" << port << ";\n    root " << root << ";\n"
             << "    location / { }\n"
             << m_directives << "\n  }\n}\n";
    }
    // -e names the error log on the command line, so problems met before the configuration is read
    // also land in the file quoted in `error`.
    std::vector<std::string> arguments = {NGINX_EXECUTABLE, "-p", d, "-c", d + "/nginx.conf", "-e",
                                          d + "/error.log"};
    // These pointers refer into `arguments`, which must stay unchanged until the spawn; the list
    // ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        error = "cannot run " NGINX_EXECUTABLE;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns at once while nginx still runs. When it has ended, this call also reaps
        // it, so nothing is left to kill.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            error = "nginx ended at start: " + ReadText(d + "/error.log");
            return false;
        }
        if (CanConnect(port, m_address)) {
            m_pid = pid;
            m_port = port;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // m_pid was not set for this child, so Stop would not find it: it is killed and reaped here.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    error = "nginx did not listen within 10 s: " + ReadText(d + "/error.log");
    return false;
}

void CNginxServer::Stop() {
    // The check matters, because kill with -1 would signal every process the user may signal.
    // Resetting m_pid makes a second Stop harmless.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Waiting before the directory is removed keeps nginx from still writing there.
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (!m_directory.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
        m_directory.clear();
    }
}

}  // namespace integration
