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

// Answers `echo` from the cached file at `relative` below `cache` when its content, with the head
// scramble undone, has the checksum the dictionary lists for `name`. The file is read straight into the
// reply and the bytes checked are the bytes sent. False, with nothing sent, when the file cannot be
// opened or read, lies behind a link, is not a regular file, changed size while it was read, or is not
// the listed version.
bool SendCachedFile(CSessionClient& client, const FileRequestEcho& echo,
                    const kolib::file::CBeneathDirectory& cache, const std::string& relative,
                    const std::string& name);

// Answers a command-2 request of `client` for `name`: at once from the cache when the cached copy is the
// version the dictionary lists, otherwise by starting a download whose result is answered later. A name
// that would leave the cache directory gets a status-1 reply and nothing is read or written.
void ResolveFile(CSessionClient& client, const FileRequestEcho& echo, const std::string& name);

// Where the file service downloads resource `name` from: the resource base and the name's path with the
// bytes a URL cannot carry escaped, then its query, if any, as a query (ParseResourceName). A name the
// service refuses is never downloaded; for it the whole name is escaped as a path.
std::string ResourceDownloadUrl(const std::string& resourceBase, const std::string& name);

// Delivers a finished download to the connection that asked for it, when it is still connected.
void FinishDownload(CSessionServer& server, http::CCurlHttpResponse& response);

}  // namespace prepare
