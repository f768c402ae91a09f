#include "prepare/ResourceCache.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "base/Log.h"
#include "base/Tick.h"
#include "base/string/WebAddress.h"
#include "http/CurlHttpClient.h"
#include "http/CurlHttpRequest.h"
#include "http/CurlHttpResponse.h"
#include "prepare/FileChecksum.h"
#include "prepare/HeadScramble.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/ResourceName.h"
#include "prepare/SessionServer.h"

namespace prepare {

bool SendCachedFile(CSessionClient& client, const FileRequestEcho& echo,
                    const kolib::file::CBeneathDirectory& cache, const std::string& relative,
                    const std::string& name) {
    size_t size = 0;
    const int fd = cache.OpenRegularFile(relative, size);
    if (fd < 0) {
        return false;
    }
    const int32_t listed = LookupChecksum(name);
    const bool sent = size <= client.Server().MaxResourceBytes() &&
                      client.SendFileFilledBy(echo, size, [&](uint8_t* plain) {
                          if (!kolib::file::ReadWhole(fd, plain, size)) {
                              return false;
                          }
                          ScrambleHead(plain, std::min(size, kScrambledHeadBytes));
                          return BufferChecksum(name, plain, size) == listed;
                      });
    close(fd);
    return sent;
}

std::string ResourceDownloadUrl(const std::string& resourceBase, const std::string& name) {
    const std::optional<ResourceName> parsed = ParseResourceName(name);
    return resourceBase + (parsed ? parsed->urlSuffix : kolib::string::EncodeUrlPath(name));
}

void ResolveFile(CSessionClient& client, const FileRequestEcho& echo, const std::string& name) {
    const std::optional<ResourceName> parsed = ParseResourceName(name);
    if (!parsed) {
        kolib::Log(kolib::kLogWarning, "file service: refused the name \"%s\"", name.c_str());
        client.SendDownloadResult(echo, false, {}, client.ResourceBase() + name);
        return;
    }
    // The path is a path on the resource server, the query (a game's cache breaker, "a.png?v=3") goes
    // there as a query. The cache file and the dictionary entry are the path's: every query names the
    // same file, whose version the dictionary decides.
    const std::string url = client.ResourceBase() + parsed->urlSuffix;
    // Below the service's cache directory, never through a link planted in it.
    const std::string cacheRoot = client.CacheRoot().empty() ? "./" : client.CacheRoot();
    const std::string relative = client.CacheBelowRoot() + parsed->path;
    const kolib::file::CBeneathDirectory cache(cacheRoot);
    if (SendCachedFile(client, echo, cache, relative, parsed->path)) {
        return;
    }
    kolib::Log(kolib::kLogInfo, "gets file %s,tick=%u", name.c_str(),
               static_cast<unsigned>(kolib::GetTickMs()));
    if (!kolib::string::IsWebAddress(url)) {
        kolib::Log(kolib::kLogWarning, "file service: no http resource base for %s", name.c_str());
        client.SendDownloadResult(echo, false, {}, url);
        return;
    }
    auto request = std::make_unique<http::CCurlHttpRequest>();
    request->url = url;
    request->method = http::kHttpGet;
    request->fileRoot = cacheRoot;
    request->localPath = relative;
    request->saveToFile = true;
    request->encodeForFile = &ScrambleFileHead;  // the cache keeps every file's head scrambled
    request->maxBodyBytes = client.Server().MaxResourceBytes();
    request->deliverOnWorker = false;
    request->requestType = client.Id();  // routes the answer back to this connection
    request->tag = echo.tag;
    for (int i = 0; i < 3; ++i) {
        request->values[i] = static_cast<int>(echo.values[i]);
    }
    request->userData = &client.Server();
    request->callback = &CSessionServer::OnDownloadDone;
    http::CCurlHttpClient* http = client.Server().HttpClient();
    if (http == nullptr || http->AddRequest(std::move(request)) != 0) {
        kolib::Log(kolib::kLogWarning, "file service: the HTTP client takes no requests, %s fails",
                   url.c_str());
        client.SendDownloadResult(echo, false, {}, url);
    }
}

void FinishDownload(CSessionServer& server, http::CCurlHttpResponse& response) {
    const http::CCurlHttpRequest& request = *response.request;
    CSessionClient* client = server.FindConnectedClient(request.requestType);
    if (client == nullptr) {
        return;  // the connection is gone; a good body is still stored by the file writer
    }
    kolib::Log(kolib::kLogInfo, "get file from remote %s,tick=%u,usetime=%d", request.localPath.c_str(),
               static_cast<unsigned>(kolib::GetTickMs()), 0);
    FileRequestEcho echo;
    for (int i = 0; i < 3; ++i) {
        echo.values[i] = static_cast<uint32_t>(request.values[i]);
    }
    echo.tag = request.tag;
    client->SendDownloadResult(echo, response.ok, response.body, request.url);
}

}  // namespace prepare
