/*
 * Sends one GET per address and waits on the calling thread until each has a result. GetAll queues
 * the requests, then keeps calling the client's DispatchCompleted; OnAnswer copies each response
 * into its slot and raises a counter shared with the waiting loop. Without a client, the results
 * carry an error text instead of an answer.
 */
#include "DoctorFetcher.h"

#include <chrono>
#include <thread>

#include "http/CurlHttpClient.h"
#include "http/CurlHttpResponse.h"

namespace tools {

namespace {

// Points at locals of GetAll, so it is valid only during that call; GetAll returns once the
// counter has reached the number of addresses.
struct Pending {
    std::vector<FetchResult>* results = nullptr;
    size_t* done = nullptr;
    std::chrono::steady_clock::time_point started;
};

struct Slot {
    Pending* pending = nullptr;
    size_t index = 0;
};

void OnAnswer(void* userData, http::CCurlHttpResponse* response) {
    const Slot* slot = static_cast<const Slot*>(userData);
    FetchResult& result = (*slot->pending->results)[slot->index];
    result.ok = response->ok;
    result.status = response->status;
    result.body = std::move(response->body);
    result.error = response->errorText;
    // The clock starts once for the whole batch, before the first request is queued, so time spent
    // waiting for a free transfer counts too.
    result.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - slot->pending->started)
                           .count();
    ++*slot->pending->done;
}

}  // namespace

std::string FetchResult::Describe() const {
    if (status != 0) {
        return "status " + std::to_string(status);
    }
    return "no answer (" + (error.empty() ? std::string("the transfer failed") : error) + ")";
}

CDoctorFetcher::CDoctorFetcher() = default;

CDoctorFetcher::~CDoctorFetcher() {
    if (m_client) {
        m_client->Stop();
    }
}

bool CDoctorFetcher::Start() {
    m_client = http::CCurlHttpClient::Create();
    return m_client && m_client->Start();
}

FetchResult CDoctorFetcher::Get(const std::string& url) {
    return GetAll({url}, nullptr).front();
}

std::vector<FetchResult> CDoctorFetcher::GetAll(const std::vector<std::string>& urls,
                                                const std::function<void(size_t, size_t)>& onAnswer) {
    std::vector<FetchResult> results(urls.size());
    size_t done = 0;
    Pending pending{&results, &done, std::chrono::steady_clock::now()};
    // Sized before the loop because each request keeps a pointer to its slot; growing the vector
    // would move the slots and leave those pointers dangling.
    std::vector<Slot> slots(urls.size());
    for (size_t i = 0; i < urls.size(); ++i) {
        slots[i] = Slot{&pending, i};
        auto request = std::make_unique<http::CCurlHttpRequest>();
        request->url = urls[i];
        request->method = http::kHttpGet;
        request->saveToFile = false;
        request->maxBodyBytes = m_maxBodyBytes;
        request->timeLimitMs = m_timeLimitMs;
        request->userData = &slots[i];
        request->callback = &OnAnswer;
        // A request that was not accepted is counted here, or the loop below would wait for it
        // forever. With no client all are counted, so that loop never touches the null pointer.
        if (!m_client || m_client->AddRequest(std::move(request)) != 0) {
            results[i].error = "the HTTP client is not running";
            ++done;
        }
    }
    size_t reported = 0;
    while (done < urls.size()) {
        m_client->DispatchCompleted();
        // Several answers from one dispatch give a single call: if done goes from 2 to 5, onAnswer
        // sees only 5.
        if (onAnswer && done != reported) {
            reported = done;
            onAnswer(done, urls.size());
        }
        if (done < urls.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Reached when no request was accepted and the loop was skipped: three refused addresses give
    // one call with (3, 3). An empty list gives no call.
    if (onAnswer && reported != done) {
        onAnswer(done, urls.size());
    }
    return results;
}

}  // namespace tools
