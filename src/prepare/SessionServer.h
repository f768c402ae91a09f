#pragma once

#include <atomic>
#include <cstddef>
#include <set>
#include <string>

#include "base/inet/socket/CustomServerSocket.h"
#include "base/sync/CSLock.h"
#include "prepare/SessionClient.h"
#include "prepare/SessionProtocol.h"
#include "prepare/SuffixList.h"

namespace http {
class CCurlHttpClient;
class CCurlHttpResponse;
}  // namespace http

namespace prepare {

class ResourceDictionary;

// The file service's listening socket on the loopback interface. Its data thread serves every connection
// and then runs the HTTP client's completion dispatch, so download results reach their connections on
// that thread. Closed connections stay listed for five minutes, so a late result finds nothing by its id.
class CSessionServer : public kolib::inet::socket::CCustomServerSocket {
public:
    // `httpClient` carries the downloads (null: there is none, and every download fails); `dictionary`
    // lists the cached files' versions and `suffixes` says how a version is measured. None is owned:
    // each must outlive the server, whose data thread reads them.
    CSessionServer(http::CCurlHttpClient* httpClient, const ResourceDictionary& dictionary,
                   const SuffixList& suffixes);
    ~CSessionServer() override;

    kolib::inet::socket::CCustomServerClientSocket* CreateClient(int socket,
                                                                 const sockaddr_in& peer) override;
    void CheckClients() override;
    void RunCycle() override;

    // The directory files are cached in (ends with "/" when not empty) and the download base URL (ends
    // with "/" when not empty). Connections made later start with them; a connection's command 1 may
    // narrow the directory (inside this one) and the base (to an address at or below this one).
    void SetCacheDirectory(const std::string& path);
    void SetResourceBase(const std::string& url);
    std::string CacheDirectory();
    std::string ResourceBase();
    // Names below the cache directory that downloads never write (set before Start).
    void ProtectNames(std::set<std::string> names) { m_protected = std::move(names); }
    bool IsProtected(const std::string& relative) const { return m_protected.count(relative) != 0; }
    // The longest resource answer taken from the resource base; longer ones fail their request.
    void SetMaxResourceBytes(size_t bytes) { m_maxResourceBytes = bytes; }
    size_t MaxResourceBytes() const { return m_maxResourceBytes.load(); }

    // The connected client with `id`, searched from the newest; null when there is none. Data thread.
    CSessionClient* FindConnectedClient(int id);
    http::CCurlHttpClient* HttpClient() const { return m_httpClient; }
    const ResourceDictionary& Dictionary() const { return m_dictionary; }
    const SuffixList& Suffixes() const { return m_suffixes; }

    // The completion callback of downloads; `userData` is the server.
    static void OnDownloadDone(void* userData, http::CCurlHttpResponse* response);

private:
    http::CCurlHttpClient* m_httpClient;
    const ResourceDictionary& m_dictionary;
    const SuffixList& m_suffixes;
    // Guards the two settings: the user-interface thread sets them while the accept thread copies them
    // into new connections and the data thread reads them.
    kolib::sync::lock::CCSLock m_settingsLock;
    std::string m_cacheDirectory;
    std::string m_resourceBase;
    int m_nextId = 1;  // under the connection set-up lock
    std::set<std::string> m_protected;
    std::atomic<size_t> m_maxResourceBytes{kMaxResourceBytes};
};

}  // namespace prepare
