#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/sync/CSLock.h"
#include "http/CurlHttpResponse.h"

namespace http {

// The HTTP client's file writer: a thread of its own that stores the bodies of good answers at their
// request's localPath (below its fileRoot without following a link, when one is set), after the
// request's encoder has turned the body into the stored bytes. Each file is written beside its target
// and renamed over it, so a reader never sees half a file. The answers it is handed are deleted once
// written.
//
// Threads: Add may be called from any thread; Start and Stop from the owner's.
class ResponseFileWriter {
public:
    ResponseFileWriter() = default;
    ~ResponseFileWriter();
    ResponseFileWriter(const ResponseFileWriter&) = delete;
    ResponseFileWriter& operator=(const ResponseFileWriter&) = delete;

    // Starts the thread. False when it was started before.
    bool Start();
    // Takes the answers to write, in order; none is taken once the writer has stopped.
    void Add(std::vector<std::unique_ptr<CCurlHttpResponse>>&& answers);
    // Ends the thread after the body it is writing; answers not yet written are discarded.
    void Stop();

    // Writes one answer's body where its request says (on the calling thread).
    static void WriteBody(CCurlHttpResponse& response);

private:
    void Main();

    kolib::sync::lock::CCSLock m_queueLock;
    std::vector<std::unique_ptr<CCurlHttpResponse>> m_queue;
    std::atomic<bool> m_stopped{true};
    std::atomic<bool> m_started{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_signal = false;
    std::thread m_thread;
};

}  // namespace http
