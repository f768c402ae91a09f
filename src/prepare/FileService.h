#pragma once

#include <string>

namespace http {
class CCurlHttpClient;
}

namespace prepare {

class CSessionServer;

// The process-wide file service the game movie fetches its resources from, on the loopback interface.

// Starts the service on `port` or the next free one of the 200 from it. The cache directory and the
// resource base are set before it listens, so no connection starts without them. Answers the port it
// listens on, or -2 when none could be used (-1 when the server cannot be made). `httpClient` (not
// owned) carries the downloads; null means the process-wide client.
int StartFileService(int port, const std::string& cacheDirectory = "", const std::string& resourceBase = "",
                     http::CCurlHttpClient* httpClient = nullptr);

// Change what connections made from now on start with; nothing happens without a server.
void SetFileServiceCacheDir(const std::string& path);
void SetFileServiceResourceBase(const std::string& url);

// The running server, or null.
CSessionServer* GetFileServer();

// Stops and deletes the server, then releases the suffix list and the resource dictionary.
void ShutdownFileService();

}  // namespace prepare
