/*
 * Passes answers from Add through a locked queue to one thread, which swaps the whole queue into a
 * local batch and writes it without holding the lock. Add queues first and raises the wake flag
 * afterwards, under a separate mutex, so a woken thread finds the work. Stop raises the same flag,
 * joins the thread and then empties the queue. Start works once per object, so a stopped writer
 * stays stopped.
 */
#include "http/ResponseFileWriter.h"

#include <cerrno>
#include <chrono>

#include "base/Log.h"
#include "base/file/BeneathDirectory.h"
#include "base/file/FileHelpers.h"
#include "http/CurlHttpRequest.h"

namespace http {

ResponseFileWriter::~ResponseFileWriter() {
    Stop();
}

bool ResponseFileWriter::Start() {
    if (m_started.exchange(true)) {
        return false;
    }
    m_stopped.store(false);
    m_thread = std::thread(&ResponseFileWriter::Main, this);
    return true;
}

void ResponseFileWriter::Add(std::vector<std::unique_ptr<CCurlHttpResponse>>&& answers) {
    if (answers.empty() || m_stopped.load()) {
        answers.clear();
        return;
    }
    {
        kolib::sync::lock::CLockGuard guard(m_queueLock);
        for (auto& answer : answers) {
            m_queue.push_back(std::move(answer));
        }
    }
    answers.clear();
    {
        std::lock_guard<std::mutex> guard(m_wakeMutex);
        m_signal = true;
    }
    m_wake.notify_one();
}

void ResponseFileWriter::Stop() {
    m_stopped.store(true);
    {
        std::lock_guard<std::mutex> guard(m_wakeMutex);
        m_signal = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    kolib::sync::lock::CLockGuard guard(m_queueLock);
    m_queue.clear();
}

void ResponseFileWriter::Main() {
    std::vector<std::unique_ptr<CCurlHttpResponse>> batch;
    while (!m_stopped.load()) {
        {
            kolib::sync::lock::CLockGuard guard(m_queueLock);
            batch.swap(m_queue);
        }
        if (batch.empty()) {
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            // The flag is tested under the mutex, so a signal raised between the empty swap and
            // this wait ends the wait at once instead of being lost.
            m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_signal || m_stopped.load(); });
            m_signal = false;
            continue;
        }
        for (auto& response : batch) {
            WriteBody(*response);
            // Frees each body as soon as it is written, rather than holding the whole batch in
            // memory until its end.
            response.reset();
        }
        batch.clear();
    }
}

void ResponseFileWriter::WriteBody(CCurlHttpResponse& response) {
    const CCurlHttpRequest& request = *response.request;
    const std::string& path = request.localPath;
    if (path.empty()) {
        return;
    }
    std::string root = request.fileRoot;
    std::string relative = path;
    if (root.empty()) {
        root = kolib::file::GetDirectoryPart(path);
        relative = path.substr(root.size());
        if (root.empty() && path.front() == '/') {
            root = "/";
        }
        // Leaves b.png from /a/b.png whether or not the directory part kept its final slash; a
        // leading slash would make the name absolute instead of relative to the root.
        while (!relative.empty() && relative.front() == '/') {
            relative.erase(0, 1);
        }
        if (!root.empty() && !kolib::file::FileExists(root) && !kolib::file::CreateDirectoryTree(root)) {
            kolib::LogError(errno, "CCurlHttpClient: cannot create the directories of %s", path.c_str());
        }
    }
    // The encoder changes the body in place, so writing the same answer a second time would encode
    // it twice.
    if (request.encodeForFile != nullptr) {
        request.encodeForFile(response.body);
    }
    // Written beside the target and renamed over it, so a reader never sees half a file.
    const kolib::file::CBeneathDirectory directory(root);
    if (!directory.ReplaceFile(relative, response.body.data(), response.body.size())) {
        kolib::LogError(errno, "CCurlHttpClient: cannot write %s", path.c_str());
    }
}

}  // namespace http
