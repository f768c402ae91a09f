#pragma once

#include <memory>
#include <set>
#include <string>

namespace http {
class CCurlHttpClient;
}

namespace prepare {

class CSessionServer;
class ResourceDictionary;
class SuffixList;

// The file service the game movie fetches its resources from, on the loopback interface: at most one
// server, made by Start and stopped by Stop or the destructor. Its data thread runs the HTTP client's
// completion dispatch once it has started.
class FileService {
public:
    // `dictionary` and `suffixes` (not owned) must outlive the service: its data thread reads them.
    FileService(const ResourceDictionary& dictionary, const SuffixList& suffixes);
    ~FileService();
    FileService(const FileService&) = delete;
    FileService& operator=(const FileService&) = delete;

    // Starts the service on `port` or the next free one of the 200 from it. The cache directory and the
    // resource base are set before it listens, so no connection starts without them. Answers the port it
    // listens on, or -2 when none could be used. `httpClient` (not owned; null: downloads fail) carries
    // the downloads and must outlive the service.
    int Start(int port, const std::string& cacheDirectory, const std::string& resourceBase,
              http::CCurlHttpClient* httpClient);

    // Before Start: the service serves only connections made by OpenConnection, the process's own (the
    // game movie's, which come through the Flash control's relay); another program that connects to its
    // port is turned away. `launcher-tool serve` leaves it open to every local program.
    void ServeOnlyOwnConnections() { m_onlyOwn = true; }
    // A connection to the running service made inside the process (a socket pair): the caller owns the
    // descriptor returned, or gets -1 when no service runs.
    int OpenConnection();
    // Before Start: names below the cache directory that downloads never write (the game frame, the
    // dictionary): a resource request for one of them is refused.
    void ProtectNames(std::set<std::string> names) { m_protected = std::move(names); }

    // Change what connections made from now on start with; nothing happens without a server.
    void SetCacheDirectory(const std::string& path);
    void SetResourceBase(const std::string& url);

    // Stops and deletes the server; its threads have ended when this returns.
    void Stop();

private:
    const ResourceDictionary& m_dictionary;
    const SuffixList& m_suffixes;
    std::unique_ptr<CSessionServer> m_server;
    bool m_onlyOwn = false;
    std::set<std::string> m_protected;
};

}  // namespace prepare
