/*
 * Runs at most one session server: Start creates and configures it, then tries ports until one
 * listens. OpenConnection hands one end of a socket pair to that server and the other to the
 * caller, so the port plays no part. Before the first Start and after Stop there is no server, and
 * the cache directory and resource base setters do nothing.
 */
#include "prepare/FileService.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/Log.h"
#include "prepare/SessionProtocol.h"
#include "prepare/SessionServer.h"

namespace prepare {

FileService::FileService(const ResourceDictionary& dictionary, const SuffixList& suffixes)
    : m_dictionary(dictionary), m_suffixes(suffixes) {}

FileService::~FileService() {
    Stop();
}

int FileService::Start(int port, const std::string& cacheDirectory, const std::string& resourceBase,
                       http::CCurlHttpClient* httpClient) {
    if (!m_server) {
        m_server = std::make_unique<CSessionServer>(httpClient, m_dictionary, m_suffixes);
    }
    // Loopback only: the service hands out files to the movie on this machine and to nobody else.
    m_server->SetHost("127.0.0.1");
    m_server->SetName("FileSrv");
    m_server->SetCacheDirectory(cacheDirectory);
    m_server->SetResourceBase(resourceBase);
    // m_onlyOwn and m_protected reach the server only here, so changing them later has no effect
    // until the next Start.
    m_server->SetServesOnlyAdopted(m_onlyOwn);
    m_server->ProtectNames(m_protected);
    // The upper bound can cut the search short: from 65500 on, only the 36 ports up to 65535 are
    // tried.
    for (int p = port; p < port + kPortsTried && p <= 65535; ++p) {
        m_server->SetPort(p);
        if (m_server->Start()) {
            // With port 0 the system picks one: the caller needs the real one.
            const int bound = m_server->LocalPort();
            kolib::Log(kolib::kLogInfo, "bind port %d", bound);
            return bound;
        }
        m_server->Stop();
    }
    // The server object stays after its last Stop, so OpenConnection relies on IsRunning to answer
    // -1.
    return -2;
}

int FileService::OpenConnection() {
    if (!m_server || !m_server->IsRunning()) {
        return -1;
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        kolib::LogError(errno, "file service: no socket pair for a connection");
        return -1;
    }
    if (!m_server->AdoptConnection(ends[0])) {
        close(ends[1]);
        return -1;
    }
    return ends[1];
}

void FileService::SetCacheDirectory(const std::string& path) {
    if (m_server) {
        m_server->SetCacheDirectory(path);
    }
}

void FileService::SetResourceBase(const std::string& url) {
    if (m_server) {
        m_server->SetResourceBase(url);
    }
}

void FileService::Stop() {
    if (m_server) {
        m_server->Stop();
        m_server.reset();
    }
}

}  // namespace prepare
