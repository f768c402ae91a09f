/*
 * Fetches pages one after another on a single worker thread and hands each resulting address to
 * its callback through the post function. Start queues a job, Work takes it out, and m_lock guards
 * the queue and the stop flag between them. The thread starts with the first queued job and runs
 * until destruction.
 */
#include "embed/OutsideAddressLookup.h"

#include "embed/MachineInfo.h"

namespace embed {

COutsideAddressLookup::COutsideAddressLookup(Fetch fetch, Post post)
    : m_fetch(std::move(fetch)), m_post(std::move(post)) {}

// Waits for a fetch in progress; jobs still queued are dropped without their callbacks being
// called.
COutsideAddressLookup::~COutsideAddressLookup() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    if (m_worker.joinable()) {
        m_worker.join();
    }
    // Callbacks already posted but not yet run find the token expired and skip done.
    m_alive.reset();
}

void COutsideAddressLookup::Start(const std::string& url, Done done) {
    // Here done runs inside Start, on the caller's thread, before Start returns.
    if (url.empty()) {
        done(kFallbackPublicAddress);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_jobs.push_back({url, std::move(done)});
        // Tested under the lock, so only one worker is ever started.
        if (!m_worker.joinable()) {
            m_worker = std::thread([this] { Work(); });
        }
    }
    m_wake.notify_one();
}

void COutsideAddressLookup::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_wake.wait(hold, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The lock is released by now, so a slow fetch does not hold up Start.
        const std::string address = PublicAddressFromPage(m_fetch(job.url));
        // The destructor joins this thread before the lookup dies, so the reference is taken safely here;
        // it is tested on the user-interface thread, where the lookup dies too.
        std::weak_ptr<bool> alive = m_alive;
        m_post([alive = std::move(alive), done = std::move(job.done), address] {
            if (!alive.expired()) {
                done(address);
            }
        });
    }
}

}  // namespace embed
