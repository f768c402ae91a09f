#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace http {
class CCurlHttpClient;
}

namespace tools {

// One answer as the client's HTTP client gave it.
struct FetchResult {
    bool ok = false;  // the transfer completed with status 200, as the client counts an answer good
    int status = 0;   // the HTTP status, 0 when there was none
    std::vector<uint8_t> body;
    std::string error;  // why the transfer failed, when it did
    long long elapsedMs = 0;

    // "status 404", "no answer (Couldn't connect to server)" and the like.
    std::string Describe() const;
};

// GETs through the client's own HTTP client (its timeouts, redirect rules and ten transfers at a time),
// with the answers gathered on the calling thread. Only GET is ever sent.
class CDoctorFetcher {
public:
    CDoctorFetcher();
    ~CDoctorFetcher();
    CDoctorFetcher(const CDoctorFetcher&) = delete;
    CDoctorFetcher& operator=(const CDoctorFetcher&) = delete;

    // False when the HTTP client cannot be set up.
    bool Start();

    FetchResult Get(const std::string& url);

    // Fetches every address in parallel; `onAnswer(done, total)` is called on this thread after each
    // answer. The results are in the order of `urls`.
    std::vector<FetchResult> GetAll(const std::vector<std::string>& urls,
                                    const std::function<void(size_t, size_t)>& onAnswer);

private:
    std::unique_ptr<http::CCurlHttpClient> m_client;
};

}  // namespace tools
