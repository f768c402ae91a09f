#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace embed {

// Learns the player's public address for the machine-information report without holding up the
// user-interface thread: the outside-address page is fetched on a worker thread of its own, and the
// answer is handed back to the user-interface thread through `post`. Lookups run one after the other.
class COutsideAddressLookup {
public:
    // Fetches a page (on the worker thread); no value on any failure. It must end on its own within a
    // bounded time: the destructor waits for it.
    using Fetch = std::function<std::optional<std::string>(const std::string& url)>;
    // Runs a task on the user-interface thread later (callable from any thread).
    using Post = std::function<void(std::function<void()> task)>;
    // Receives the public address, or the fallback address when it could not be learned.
    using Done = std::function<void(const std::string& address)>;

    COutsideAddressLookup(Fetch fetch, Post post);
    // Waits for a fetch under way; answers not yet delivered are dropped.
    ~COutsideAddressLookup();
    COutsideAddressLookup(const COutsideAddressLookup&) = delete;
    COutsideAddressLookup& operator=(const COutsideAddressLookup&) = delete;

    // Looks up the address on the page at `url` and calls `done` with it on the user-interface thread.
    // An empty `url` means no lookup: `done` runs at once with the fallback address.
    void Start(const std::string& url, Done done);

private:
    struct Job {
        std::string url;
        Done done;
    };
    void Work();

    Fetch m_fetch;
    Post m_post;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
    // Answers posted to the user-interface thread find the lookup through this; it dies with the lookup.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace embed
