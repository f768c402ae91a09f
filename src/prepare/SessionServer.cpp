/*
 * Accepts connections, gives each an id and the current settings, and brings finished downloads
 * back to the thread that serves the connections. RunCycle first serves the sockets, then
 * dispatches completed downloads, whose callback finds its server through `userData` and goes on
 * to FinishDownload. Closed connections remain listed until CheckClients lets them go.
 */
#include "prepare/SessionServer.h"

#include "base/Tick.h"
#include "base/sync/BaseLock.h"
#include "http/CurlHttpClient.h"
#include "http/CurlHttpResponse.h"
#include "prepare/ResourceCache.h"
#include "prepare/SessionProtocol.h"

namespace prepare {

using kolib::sync::lock::CLockGuard;

CSessionServer::CSessionServer(http::CCurlHttpClient* httpClient, const ResourceDictionary& dictionary,
                               const SuffixList& suffixes)
    : m_httpClient(httpClient), m_dictionary(dictionary), m_suffixes(suffixes) {
    SetName("会话");
}

// Stops here because the base destructor runs only after this class's members and overrides are
// gone, while the threads still use them.
CSessionServer::~CSessionServer() {
    Stop();
}

void CSessionServer::SetCacheDirectory(const std::string& path) {
    CLockGuard guard(m_settingsLock);
    m_cacheDirectory = path;
    if (!m_cacheDirectory.empty() && m_cacheDirectory.back() != '/') {
        m_cacheDirectory += '/';
    }
}

void CSessionServer::SetResourceBase(const std::string& url) {
    CLockGuard guard(m_settingsLock);
    m_resourceBase = url;
}

// Returns a copy made under the lock; a reference would let the caller read the string while
// another thread changes it.
std::string CSessionServer::CacheDirectory() {
    CLockGuard guard(m_settingsLock);
    return m_cacheDirectory;
}

std::string CSessionServer::ResourceBase() {
    CLockGuard guard(m_settingsLock);
    return m_resourceBase;
}

kolib::inet::socket::CCustomServerClientSocket* CSessionServer::CreateClient(int socket, const sockaddr_in&) {
    auto* client = new CSessionClient(*this, m_nextId++);
    client->Attach(socket);
    // Read under the lock: the user-interface thread may set them while connections arrive.
    CLockGuard guard(m_settingsLock);
    if (!m_resourceBase.empty()) {
        client->SetResourceBase(m_resourceBase);
    }
    if (!m_cacheDirectory.empty()) {
        client->SetCacheDirectory(m_cacheDirectory);
    }
    return client;
}

void CSessionServer::CheckClients() {
    const uint64_t now = kolib::GetTickMs();
    Clients().RunPasses([now](const kolib::inet::socket::CCustomServerClientSocket& client) {
        // IsConnected is tested first because DisconnectTime is 0 until a connection closes. One
        // closed at tick 1000000 may go from tick 1300000 on.
        return !client.IsConnected() &&
               now - static_cast<const CSessionClient&>(client).DisconnectTime() >= kKeepClosedConnectionMs;
    });
}

void CSessionServer::RunCycle() {
    CCustomServerSocket::RunCycle();
    if (m_httpClient != nullptr) {
        m_httpClient->DispatchCompleted();
    }
}

CSessionClient* CSessionServer::FindConnectedClient(int id) {
    auto& clients = Clients();
    for (int i = clients.Count() - 1; i >= 0; --i) {
        auto* client = static_cast<CSessionClient*>(clients.At(i));
        // A closed connection may still be listed under its id, so the id alone is not enough.
        if (client->IsConnected() && client->Id() == id) {
            return client;
        }
    }
    return nullptr;
}

void CSessionServer::OnDownloadDone(void* userData, http::CCurlHttpResponse* response) {
    if (userData == nullptr || response == nullptr || !response->request) {
        return;
    }
    FinishDownload(*static_cast<CSessionServer*>(userData), *response);
}

}  // namespace prepare
