#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file/BeneathDirectory.h"
#include "prepare/SessionClient.h"

namespace http {
class CCurlHttpResponse;
}

namespace prepare {

class CSessionServer;

// Reads the cached file at `relative` below `cache` whole and undoes its head scramble. False when it
// cannot be opened or read, lies behind a link, is not a regular file, or changed size while it was read.
bool ReadCachedFile(const kolib::file::CBeneathDirectory& cache, const std::string& relative,
                    std::vector<uint8_t>& plain);

// Answers a command-2 request of `client` for `name`: at once from the cache when the cached copy is the
// version the dictionary lists, otherwise by starting a download whose result is answered later. A name
// that would leave the cache directory gets a status-1 reply and nothing is read or written.
void ResolveFile(CSessionClient& client, const FileRequestEcho& echo, const std::string& name);

// Delivers a finished download to the connection that asked for it, when it is still connected.
void FinishDownload(CSessionServer& server, http::CCurlHttpResponse& response);

}  // namespace prepare
