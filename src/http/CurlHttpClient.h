#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/sync/CSLock.h"
#include "http/CurlHttpRequest.h"
#include "http/CurlHttpResponse.h"
#include "http/ResponseFileWriter.h"

namespace http {

// The asynchronous HTTP client: a worker thread runs transfers in batches of up to ten on reused libcurl
// handles that share one DNS cache, a completion dispatch hands the answers to their callbacks on the
// thread that calls it, and a writer thread stores the bodies of good answers marked save-to-file, with
// the head scramble of the resource cache applied (ResponseFileWriter). Bodies are never interpreted.
//
// Threads: AddRequest and DispatchCompleted may be called from any thread, but DispatchCompleted from one
// thread at a time. The request, answer and writer queues each have their own lock and no code holds two.
class CCurlHttpClient {
public:
    static constexpr int kPoolSize = 10;
    static constexpr long kConnectTimeoutSeconds = 40;
    // A transfer that moves less than one byte a second for this long is cut; one that keeps moving runs
    // until it ends or passes its request's size limit, however slow the line.
    static constexpr long kStallTimeoutSeconds = 60;
    static constexpr long kDnsCacheSeconds = 3 * 24 * 3600;
    static constexpr unsigned kFlushIntervalMs = 100;

    // A new client, not yet started; null when libcurl cannot be set up. Its owner deletes it, which
    // stops it first.
    static std::unique_ptr<CCurlHttpClient> Create();

    virtual ~CCurlHttpClient();
    CCurlHttpClient(const CCurlHttpClient&) = delete;
    CCurlHttpClient& operator=(const CCurlHttpClient&) = delete;

    // Starts the worker and the writer. False when this client was started before.
    bool Start();

    // Queues the request and answers 0. When the client is not running the request is not taken: the
    // answer is non-zero and `request` still holds it.
    int AddRequest(std::unique_ptr<CCurlHttpRequest>&& request);

    // Hands every waiting answer to its callback, in order, on the calling thread; then gives good
    // answers marked save-to-file to the writer and deletes the rest.
    void DispatchCompleted();

    // Ends both threads; requests not yet answered, answers not yet dispatched and bodies not yet written
    // are discarded. A running batch is abandoned. Waits for the threads however long they take, so
    // nothing is released under them. The client takes no requests afterwards. Not to be called from a
    // callback that runs on the worker (it would wait for itself).
    void Stop();

    bool IsRunning() const { return !m_stopped.load(); }

    // How long a transfer may make no progress before it fails (kStallTimeoutSeconds unless set; tests
    // shorten it). Takes effect for transfers that start afterwards.
    void SetStallTimeoutSeconds(long seconds) { m_stallSeconds.store(seconds); }

private:
    struct Slot;

    CCurlHttpClient();
    bool Initialise();

    void WorkerMain();
    void RunBatch(std::vector<std::unique_ptr<CCurlHttpRequest>>& batch,
                  std::vector<std::unique_ptr<CCurlHttpResponse>>& done);
    bool SetUpHandle(Slot& slot, CCurlHttpResponse& response);
    void WakeWorker();

    // Process-wide libcurl state of this client.
    std::vector<Slot> m_slots;
    void* m_share = nullptr;  // CURLSH*
    void* m_multi = nullptr;  // CURLM*

    kolib::sync::lock::CCSLock m_requestLock;
    std::deque<std::unique_ptr<CCurlHttpRequest>> m_requests;
    kolib::sync::lock::CCSLock m_answerLock;
    std::vector<std::unique_ptr<CCurlHttpResponse>> m_answers;

    std::atomic<long> m_stallSeconds{kStallTimeoutSeconds};
    std::atomic<bool> m_stopped{true};
    std::atomic<bool> m_started{false};

    // Wake-up: the worker's idle wait ends early when work arrives or on Stop.
    std::mutex m_wakeMutex;
    std::condition_variable m_workerWake;
    bool m_workerSignal = false;

    std::thread m_worker;
    ResponseFileWriter m_writer;
};

}  // namespace http
