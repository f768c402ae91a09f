#pragma once

#include <cstddef>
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
// with the answers gathered on the calling thread. Only GET is ever sent. A server that answers with too
// much or too slowly cannot hold the doctor: every answer is capped at kMaxBodyBytes and every request
// ends within kTimeLimitMs.
class CDoctorFetcher {
public:
    static constexpr size_t kMaxBodyBytes = 256 * 1024 * 1024;  // the file service's own cap
    static constexpr long kTimeLimitMs = 120 * 1000;
    // Other limits for the requests made from now on (tests use small ones).
    void SetLimits(size_t maxBodyBytes, long timeLimitMs) {
        m_maxBodyBytes = maxBodyBytes;
        m_timeLimitMs = timeLimitMs;
    }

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
    size_t m_maxBodyBytes = kMaxBodyBytes;
    long m_timeLimitMs = kTimeLimitMs;
};

}  // namespace tools
