#include "prepare/FileService.h"

#include <memory>

#include "base/Log.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/SessionProtocol.h"
#include "prepare/SessionServer.h"
#include "prepare/SuffixList.h"

namespace prepare {

namespace {

std::unique_ptr<CSessionServer>& Server() {
    static std::unique_ptr<CSessionServer> server;
    return server;
}

}  // namespace

int StartFileService(int port, const std::string& cacheDirectory, const std::string& resourceBase,
                     http::CCurlHttpClient* httpClient) {
    std::unique_ptr<CSessionServer>& server = Server();
    if (!server) {
        server = std::make_unique<CSessionServer>(httpClient);
    }
    // Loopback only: the service hands out files to the movie on this machine and to nobody else.
    server->SetHost("127.0.0.1");
    server->SetName("FileSrv");
    server->SetCacheDirectory(cacheDirectory);
    server->SetResourceBase(resourceBase);
    for (int p = port; p < port + kPortsTried && p <= 65535; ++p) {
        server->SetPort(p);
        if (server->Start()) {
            // With port 0 the system picks one: the caller needs the real one.
            const int bound = server->LocalPort();
            kolib::Log(kolib::kLogInfo, "bind port %d", bound);
            return bound;
        }
        server->Stop();
    }
    return -2;
}

void SetFileServiceCacheDir(const std::string& path) {
    if (Server()) {
        Server()->SetCacheDirectory(path);
    }
}

void SetFileServiceResourceBase(const std::string& url) {
    if (Server()) {
        Server()->SetResourceBase(url);
    }
}

CSessionServer* GetFileServer() {
    return Server().get();
}

void ShutdownFileService() {
    if (Server()) {
        Server()->Stop();
        Server().reset();
    }
    ReleaseSuffixList();
    ReleaseDictionary();
}

}  // namespace prepare
