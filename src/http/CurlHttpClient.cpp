#include "http/CurlHttpClient.h"

#include <curl/curl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <type_traits>

#include "base/Log.h"
#include "base/Tick.h"
#include "base/file/BeneathDirectory.h"
#include "base/file/FileHelpers.h"
#include "base/stream/FileStream.h"
#include "http/ReceiveBuffer.h"

namespace http {

static_assert(std::is_same_v<curl_off_t, int64_t>, "the progress callback type relies on this");

namespace {

// Where a transfer's body goes, and the handle that can tell how long it will be.
struct BodyTarget {
    CURL* handle = nullptr;
    CCurlHttpResponse* response = nullptr;
};

}  // namespace

struct CCurlHttpClient::Slot {
    CURL* handle = nullptr;
    BodyTarget target;
    // Each handle has its own buffer: with a shared one, failures in one batch overwrite each other's text.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    std::unique_ptr<CCurlHttpResponse> response;
    bool added = false;
    bool finished = false;
    CURLcode result = CURLE_OK;
};

namespace {

// libcurl's global set-up is process-wide by libcurl's design: it runs once, before the first handle of
// any client.
std::once_flag g_globalInit;
CURLcode g_globalInitResult = CURLE_FAILED_INIT;

// Room reserved up front for a body whose length the server announced, at most this much and never more
// than the request's own limit: an announcement is no promise.
constexpr size_t kMostReservedBytes = 64 * 1024 * 1024;
// What a transfer receives in one go (libcurl's default is 16 KiB): resources of a few hundred KiB to a
// few MiB then arrive in a few calls instead of one per 16 KiB. Ten handles hold ten of these.
constexpr long kReceiveBufferBytes = 256 * 1024;

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    const auto* target = static_cast<BodyTarget*>(user);
    CCurlHttpResponse* response = target->response;
    std::vector<uint8_t>& body = response->body;
    const size_t bytes = size * count;
    const size_t limit = response->request->maxBodyBytes;
    if (body.capacity() == 0) {
        // The body grows in one piece instead of doubling its way up, copying itself at every step.
        curl_off_t announced = -1;
        if (curl_easy_getinfo(target->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0) {
            body.reserve(std::min(
                {static_cast<size_t>(announced), kMostReservedBytes, limit != 0 ? limit : SIZE_MAX}));
        }
    }
    if (limit != 0 && bytes > limit - std::min(limit, body.size())) {
        // Answering less than was offered ends the transfer with a write error; what came is dropped.
        response->bodyTooLarge = true;
        std::vector<uint8_t>().swap(body);
        return 0;
    }
    body.insert(body.end(), reinterpret_cast<const uint8_t*>(data),
                reinterpret_cast<const uint8_t*>(data) + bytes);
    return bytes;
}

// Runs for every socket libcurl makes, before it connects: the receive buffer (see ReceiveBuffer).
int OnSocketMade(void*, curl_socket_t fd, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) {
        ReceiveBuffer::Apply(fd, ReceiveBuffer::ForThisSystem());
    }
    return CURL_SOCKOPT_OK;
}

CURLM* Multi(void* multi) {
    return static_cast<CURLM*>(multi);
}

}  // namespace

std::unique_ptr<CCurlHttpClient> CCurlHttpClient::Create() {
    std::unique_ptr<CCurlHttpClient> client(new CCurlHttpClient());
    if (!client->Initialise()) {
        return nullptr;
    }
    return client;
}

CCurlHttpClient::CCurlHttpClient() = default;

bool CCurlHttpClient::Initialise() {
    // curl_global_init is not thread-safe and must run once before any handle exists; its cleanup is left
    // to the end of the process because several clients (tests) may live one after another.
    std::call_once(g_globalInit, [] { g_globalInitResult = curl_global_init(CURL_GLOBAL_ALL); });
    if (g_globalInitResult != CURLE_OK) {
        kolib::Log(kolib::kLogWarning, "CCurlHttpClient: libcurl cannot be initialised (%d)",
                   g_globalInitResult);
        return false;
    }
    CURLSH* share = curl_share_init();
    if (share == nullptr) {
        return false;
    }
    m_share = share;
    // Every handle is used on the worker thread only, so the share needs no lock functions.
    if (curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
        return false;
    }
    m_slots.resize(kPoolSize);
    for (Slot& slot : m_slots) {
        slot.handle = curl_easy_init();
        if (slot.handle == nullptr) {
            kolib::Log(kolib::kLogWarning, "CCurlHttpClient: cannot make a transfer handle");
            return false;
        }
    }
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) {
        return false;
    }
    m_multi = multi;
    return true;
}

CCurlHttpClient::~CCurlHttpClient() {
    Stop();
    if (m_multi != nullptr) {
        curl_multi_cleanup(Multi(m_multi));
    }
    for (Slot& slot : m_slots) {
        if (slot.handle != nullptr) {
            curl_easy_cleanup(slot.handle);
        }
        curl_slist_free_all(slot.headers);
    }
    if (m_share != nullptr) {
        curl_share_cleanup(static_cast<CURLSH*>(m_share));
    }
}

bool CCurlHttpClient::Start() {
    if (m_started.exchange(true)) {
        return false;
    }
    m_stopped.store(false);
    m_writer.Start();
    m_worker = std::thread(&CCurlHttpClient::WorkerMain, this);
    return true;
}

int CCurlHttpClient::AddRequest(std::unique_ptr<CCurlHttpRequest>&& request) {
    if (m_stopped.load() || !request) {
        return 1;
    }
    {
        kolib::sync::lock::CLockGuard guard(m_requestLock);
        m_requests.push_back(std::move(request));
    }
    WakeWorker();
    return 0;
}

void CCurlHttpClient::WakeWorker() {
    {
        std::lock_guard<std::mutex> guard(m_wakeMutex);
        m_workerSignal = true;
    }
    m_workerWake.notify_one();
}

void CCurlHttpClient::DispatchCompleted() {
    if (m_stopped.load()) {
        return;
    }
    const uint64_t start = kolib::GetTickMs();
    std::vector<std::unique_ptr<CCurlHttpResponse>> batch;
    {
        kolib::sync::lock::CLockGuard guard(m_answerLock);
        batch.swap(m_answers);
    }
    if (batch.empty()) {
        return;
    }
    // Callbacks come first: a caller may answer from the body before the writer encodes it in place.
    for (const auto& response : batch) {
        if (response->request->callback != nullptr) {
            response->request->callback(response->request->userData, response.get());
        }
    }
    std::vector<std::unique_ptr<CCurlHttpResponse>> toWrite;
    for (auto& response : batch) {
        if (response->ok && response->request->saveToFile) {
            toWrite.push_back(std::move(response));
        }
    }
    batch.clear();
    m_writer.Add(std::move(toWrite));
    const uint64_t spent = kolib::GetTickMs() - start;
    if (spent > 1) {
        kolib::Log(kolib::kLogInfo, "time response=%d", static_cast<int>(spent));
    }
}

void CCurlHttpClient::Stop() {
    if (m_stopped.exchange(true) && !m_worker.joinable()) {
        m_writer.Stop();
        return;
    }
    WakeWorker();
    if (m_multi != nullptr) {
        curl_multi_wakeup(Multi(m_multi));
    }
    m_writer.Stop();
    if (m_worker.joinable()) {
        m_worker.join();
    }
    {
        kolib::sync::lock::CLockGuard guard(m_requestLock);
        m_requests.clear();
    }
    {
        kolib::sync::lock::CLockGuard guard(m_answerLock);
        m_answers.clear();
    }
}

void CCurlHttpClient::WorkerMain() {
    std::deque<std::unique_ptr<CCurlHttpRequest>> pending;
    std::vector<std::unique_ptr<CCurlHttpResponse>> done;
    uint64_t lastFlush = 0;
    while (!m_stopped.load()) {
        if (pending.empty()) {
            kolib::sync::lock::CLockGuard guard(m_requestLock);
            while (!m_requests.empty()) {
                pending.push_back(std::move(m_requests.front()));
                m_requests.pop_front();
            }
        }
        uint64_t now = kolib::GetTickMs();
        if (!done.empty() && now - lastFlush >= kFlushIntervalMs) {
            kolib::sync::lock::CLockGuard guard(m_answerLock);
            lastFlush = now;
            for (auto& response : done) {
                m_answers.push_back(std::move(response));
            }
            done.clear();
        }
        if (pending.empty()) {
            // Idle: wait for a request or Stop, or until the held answers are due.
            const auto wait = done.empty() ? std::chrono::milliseconds(1000)
                                           : std::chrono::milliseconds(kFlushIntervalMs - (now - lastFlush));
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            m_workerWake.wait_for(lock, wait, [this] { return m_workerSignal || m_stopped.load(); });
            m_workerSignal = false;
            continue;
        }
        std::vector<std::unique_ptr<CCurlHttpRequest>> batch;
        while (!pending.empty() && batch.size() < static_cast<size_t>(kPoolSize)) {
            if (pending.front()) {
                batch.push_back(std::move(pending.front()));
            }
            pending.pop_front();
        }
        if (!batch.empty()) {
            RunBatch(batch, done);
        }
    }
    // Stopped: what is pending or done is dropped with its requests when the lists go.
}

bool CCurlHttpClient::SetUpHandle(Slot& slot, CCurlHttpResponse& response) {
    CCurlHttpRequest& request = *response.request;
    CURL* handle = slot.handle;
    // A handle keeps every option of its last transfer (a POST body, redirects); start it afresh. The
    // reset keeps its live connections and the shared DNS cache.
    curl_easy_reset(handle);
    slot.errorBuffer[0] = '\0';
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, slot.errorBuffer);
    // No limit on the whole transfer: a large file on a slow line must be able to finish. What is cut is
    // a transfer that stands still (a server that accepts and never answers, or stops in the middle);
    // a moving one is bounded by the request's size limit.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, m_stallSeconds.load());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, std::min(kConnectTimeoutSeconds, m_stallSeconds.load()));
    // Stop must not wait for a name lookup that hangs: the resolver thread is left to end on its own.
    curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(handle, CURLOPT_SHARE, static_cast<CURLSH*>(m_share));
    curl_easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, kDnsCacheSeconds);
    // Signals are no way to time out name resolution in a process with threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Only the web's own schemes, for the first address and for every redirect.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");

    curl_slist_free_all(slot.headers);
    slot.headers = nullptr;
    for (const std::string& line : request.headerLines) {
        slot.headers = curl_slist_append(slot.headers, line.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, &OnSocketMade);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
    slot.target = {handle, &response};
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &slot.target);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, request.timeLimitMs);
    if (request.maxBodyBytes != 0) {
        // Refuses at once an answer that announces more; one that does not is cut off as it grows.
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    }
    if (request.method == kHttpGet) {
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
        slot.headers = curl_slist_append(slot.headers, "Connect: keep-alive");
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, slot.headers);
        return true;
    }
    if (request.method == kHttpPost) {
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, slot.headers);
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.postData.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.postData.data());
        if (request.progress != nullptr) {
            curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, request.progress);
            curl_easy_setopt(handle, CURLOPT_XFERINFODATA, request.userData);
            curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        } else {
            curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
        }
        return true;
    }
    kolib::Log(kolib::kLogWarning, "CCurlHttpClient: unkown request type, only GET and POSt are supported");
    return false;
}

void CCurlHttpClient::RunBatch(std::vector<std::unique_ptr<CCurlHttpRequest>>& batch,
                               std::vector<std::unique_ptr<CCurlHttpResponse>>& done) {
    CURLM* multi = Multi(m_multi);
    const size_t count = batch.size();
    for (size_t i = 0; i < count; ++i) {
        Slot& slot = m_slots[i];
        slot.response = std::make_unique<CCurlHttpResponse>(std::move(batch[i]));
        slot.added = false;
        slot.finished = false;
        slot.result = CURLE_OK;
        if (!SetUpHandle(slot, *slot.response)) {
            slot.response->errorText = "unsupported request method";
            continue;
        }
        if (curl_multi_add_handle(multi, slot.handle) != CURLM_OK) {
            kolib::Log(kolib::kLogWarning, "add handle error[%s]", slot.response->request->localPath.c_str());
            slot.response->errorText = "the transfer could not be started";
            continue;
        }
        slot.added = true;
    }
    batch.clear();

    int running = 0;
    curl_multi_perform(multi, &running);
    while (running > 0 && !m_stopped.load()) {
        // Waits for socket activity, a timer of libcurl's, 100 ms, or the wake-up of Stop.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        curl_multi_perform(multi, &running);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        for (size_t i = 0; i < count; ++i) {
            if (m_slots[i].handle == message->easy_handle) {
                m_slots[i].finished = true;
                m_slots[i].result = message->data.result;
            }
        }
    }

    const bool abandon = m_stopped.load();
    for (size_t i = 0; i < count; ++i) {
        Slot& slot = m_slots[i];
        std::unique_ptr<CCurlHttpResponse> response = std::move(slot.response);
        if (slot.added) {
            long status = 0;
            const CURLcode infoResult = curl_easy_getinfo(slot.handle, CURLINFO_RESPONSE_CODE, &status);
            curl_multi_remove_handle(multi, slot.handle);
            slot.added = false;
            response->status = infoResult == CURLE_OK ? static_cast<int>(status) : 0;
            // A body cut short or timed out may come with status 200; it is still a failure.
            response->ok =
                slot.finished && slot.result == CURLE_OK && infoResult == CURLE_OK && status == 200;
            if (!response->ok) {
                if (response->bodyTooLarge || slot.result == CURLE_FILESIZE_EXCEEDED) {
                    std::vector<uint8_t>().swap(response->body);
                    response->errorText =
                        "the answer exceeds " + std::to_string(response->request->maxBodyBytes) + " bytes";
                } else if (slot.errorBuffer[0] != '\0') {
                    response->errorText = slot.errorBuffer;
                } else if (slot.finished && slot.result != CURLE_OK) {
                    response->errorText = curl_easy_strerror(slot.result);
                } else if (!slot.finished) {
                    response->errorText = "the transfer was abandoned";
                } else {
                    response->errorText = "HTTP status " + std::to_string(response->status);
                }
            }
        }
        curl_slist_free_all(slot.headers);
        slot.headers = nullptr;
        if (abandon) {
            continue;
        }
        CCurlHttpRequest& request = *response->request;
        if (request.deliverOnWorker) {
            if (request.callback != nullptr) {
                request.callback(request.userData, response.get());
            }
            continue;
        }
        done.push_back(std::move(response));
    }
}

}  // namespace http
