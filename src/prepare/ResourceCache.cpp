#include "prepare/ResourceCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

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

bool ReadCachedFile(const std::string& path, std::vector<uint8_t>& plain) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (ok) {
        plain.resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (done < plain.size()) {
            const ssize_t got = read(fd, plain.data() + done, plain.size() - done);
            if (got <= 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        // A file that shrank or grew while it was read is not sent: its checksum no longer holds.
        uint8_t extra;
        ok = done == plain.size() && read(fd, &extra, 1) == 0;
    }
    close(fd);
    if (!ok) {
        plain.clear();
        return false;
    }
    ScrambleHead(plain.data(), std::min(plain.size(), kScrambledHeadBytes));
    return true;
}

void ResolveFile(CSessionClient& client, const FileRequestEcho& echo, const std::string& name) {
    const std::string url = client.ResourceBase() + name;
    if (!IsSafeResourceName(name)) {
        kolib::Log(kolib::kLogWarning, "file service: refused the name \"%s\"", name.c_str());
        client.SendDownloadResult(echo, false, {}, url);
        return;
    }
    const std::string localPath = client.CacheDirectory() + name;
    std::vector<uint8_t> plain;
    // The file is read once: the same bytes are checked against the dictionary and sent.
    if (ReadCachedFile(localPath, plain) &&
        BufferChecksum(name, plain.data(), plain.size()) == LookupChecksum(name)) {
        client.SendFile(echo, plain.data(), plain.size());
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
    request->localPath = localPath;
    request->saveToFile = true;
    request->encodeForFile = &ScrambleFileHead;  // the cache keeps every file's head scrambled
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
