#include "prepare/ResourceCache.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

namespace {

// Cached files are read and checked in steps of this size: a step is checked while it is still in the
// processor's cache, instead of reading the whole file first and then fetching it from memory again.
constexpr size_t kCheckStepBytes = 64 * 1024;

// Reads the `size` bytes of the cached file `fd` into `plain`, undoes the head scramble and answers
// whether they are the whole file and the version `listed` for `name`.
bool ReadAndCheck(int fd, uint8_t* plain, size_t size, const std::string& name, int32_t listed,
                  const SuffixList& suffixes) {
    const size_t head = std::min(size, kScrambledHeadBytes);
    CRunningChecksum checksum(name, suffixes);
    size_t done = 0;
    size_t checked = 0;
    while (done < size) {
        const ssize_t got = read(fd, plain + done, std::min(kCheckStepBytes, size - done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;  // shrank while it was read, or cannot be read
        }
        done += static_cast<size_t>(got);
        if (checked == 0) {
            if (done < head) {
                continue;  // the scrambled head is undone once it is whole
            }
            ScrambleHead(plain, head);
        }
        checksum.Add(plain + checked, done - checked);
        checked = done;
    }
    // Nothing may follow: a file that grew while it was read is not the file that was measured.
    uint8_t extra;
    ssize_t more;
    do {
        more = read(fd, &extra, 1);
    } while (more < 0 && errno == EINTR);
    return more == 0 && checksum.Result() == listed;
}

}  // namespace

bool SendCachedFile(CSessionClient& client, const FileRequestEcho& echo,
                    const kolib::file::CBeneathDirectory& cache, const std::string& relative,
                    const std::string& name) {
    size_t size = 0;
    const int fd = cache.OpenRegularFile(relative, size);
    if (fd < 0) {
        return false;
    }
    const CSessionServer& server = client.Server();
    const int32_t listed = server.Dictionary().Lookup(name);
    const bool sent =
        size <= server.MaxResourceBytes() && client.SendFileFilledBy(echo, size, [&](uint8_t* plain) {
            return ReadAndCheck(fd, plain, size, name, listed, server.Suffixes());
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
    if (client.Server().IsProtected(relative)) {
        // The game frame and the dictionary are the loading window's: no download replaces them.
        kolib::Log(kolib::kLogWarning, "file service: %s is the client's own file, not downloaded",
                   name.c_str());
        client.SendDownloadResult(echo, false, {}, url);
        return;
    }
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
