// Fetching many files from a local nginx: the client (ten transfers at a time on reused handles) against
// two peers. The like-for-like one is libcurl's multi interface driven directly, ten transfers at a time
// on ten handles kept from round to round, so its connections are as warm as the client's. The other is
// curl --parallel --parallel-max 10 run as a process the way an operator would: it starts cold every
// round (process start, new connections), and is printed apart for that reason. Every round of every
// side is checked: all answers good and every byte there.
#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "base/MemoryPolicy.h"
#include "http/CurlHttpClient.h"
#include "support/NginxServer.h"

extern char** environ;

namespace {

// Waiting longer than this for a round means something is broken, not slow.
constexpr auto kRoundLimit = std::chrono::seconds(120);
// Rounds of every comparison; the ratios printed are the median and the worst of the rounds'. On a
// shared virtual machine one side's round of 100 MB takes 25 ms in one round and 110 ms in another; nine
// rounds (about two seconds) keep a run's median from hanging on two unlucky rounds.
constexpr int kRounds = 9;

std::atomic<size_t> g_answers{0};
std::atomic<size_t> g_bytes{0};
std::atomic<size_t> g_failures{0};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_http_fetch: %s\n", what);
    std::exit(1);
}

// Ends the bench unless the last round brought every file whole.
void CheckRound(const char* who, size_t count, size_t bytes) {
    if (g_failures.load() != 0 || g_answers.load() != count || g_bytes.load() != bytes) {
        std::fprintf(stderr, "bench_http_fetch: %s: %zu of %zu answers, %zu failed, %zu of %zu bytes\n", who,
                     g_answers.load(), count, g_failures.load(), g_bytes.load(), bytes);
        std::exit(1);
    }
}

// Wakes the bench's thread at the last answer, so a round ends when its transfers do, as the peer's does,
// and not at the bench's next look.
std::mutex g_answerMutex;
std::condition_variable g_answerArrived;

void CountAnswer(void*, http::CCurlHttpResponse* response) {
    g_bytes.fetch_add(response->body.size());
    if (!response->ok) {
        g_failures.fetch_add(1);
    }
    {
        std::lock_guard<std::mutex> guard(g_answerMutex);
        g_answers.fetch_add(1);
    }
    g_answerArrived.notify_all();
}

// All URLs through one client. With `onWorker` the answers are taken on the worker thread as they come;
// otherwise through the completion dispatch on this thread, as the application does (every 5 ms here),
// which hands answers over at most every 100 ms.
void FetchWithClient(http::CCurlHttpClient& client, const std::vector<std::string>& urls, bool onWorker) {
    g_answers = 0;
    g_bytes = 0;
    g_failures = 0;
    for (const std::string& url : urls) {
        auto request = std::make_unique<http::CCurlHttpRequest>();
        request->method = http::kHttpGet;
        request->url = url;
        request->saveToFile = false;
        request->callback = &CountAnswer;
        request->deliverOnWorker = onWorker;
        if (client.AddRequest(std::move(request)) != 0) {
            Fail("the client refused a request");
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + kRoundLimit;
    while (g_answers.load() < urls.size()) {
        if (std::chrono::steady_clock::now() > deadline) {
            Fail("the client's answers did not all arrive");
        }
        if (!onWorker) {
            client.DispatchCompleted();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        std::unique_lock<std::mutex> lock(g_answerMutex);
        g_answerArrived.wait_for(lock, std::chrono::milliseconds(100),
                                 [&] { return g_answers.load() >= urls.size(); });
    }
}

size_t CountBody(char*, size_t size, size_t count, void*) {
    g_bytes.fetch_add(size * count);
    return size * count;
}

// The like-for-like peer: libcurl's multi interface with ten handles that keep their connections from
// one round to the next, each starting the next URL as soon as its transfer ends.
class CPlainMultiFetcher {
public:
    CPlainMultiFetcher() : m_multi(curl_multi_init()) {
        for (CURL*& handle : m_handles) {
            handle = curl_easy_init();
        }
    }
    ~CPlainMultiFetcher() {
        for (CURL* handle : m_handles) {
            curl_easy_cleanup(handle);
        }
        curl_multi_cleanup(m_multi);
    }
    CPlainMultiFetcher(const CPlainMultiFetcher&) = delete;
    CPlainMultiFetcher& operator=(const CPlainMultiFetcher&) = delete;

    void Fetch(const std::vector<std::string>& urls) {
        g_answers = 0;
        g_bytes = 0;
        g_failures = 0;
        size_t next = 0;
        const auto start = [&](CURL* handle) {
            curl_easy_setopt(handle, CURLOPT_URL, urls[next++].c_str());
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CountBody);
            curl_multi_add_handle(m_multi, handle);
        };
        for (CURL* handle : m_handles) {
            if (next < urls.size()) {
                start(handle);
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + kRoundLimit;
        int running = 1;
        while (g_answers.load() < urls.size()) {
            if (std::chrono::steady_clock::now() > deadline) {
                Fail("libcurl's answers did not all arrive");
            }
            curl_multi_perform(m_multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                long status = 0;
                curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
                if (message->data.result != CURLE_OK || status != 200) {
                    g_failures.fetch_add(1);
                }
                g_answers.fetch_add(1);
                CURL* handle = message->easy_handle;
                curl_multi_remove_handle(m_multi, handle);
                if (next < urls.size()) {
                    start(handle);
                }
            }
            if (g_answers.load() < urls.size()) {
                curl_multi_poll(m_multi, nullptr, 0, 100, nullptr);
            }
        }
    }

private:
    CURLM* m_multi;
    CURL* m_handles[10];
};

void FetchWithCurl(const std::string& configPath) {
    std::vector<std::string> arguments = {"curl",           "--silent", "--fail",   "--parallel",
                                          "--parallel-max", "10",       "--config", configPath};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // curl shows a progress meter for parallel transfers even when silent; keep it off the report.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_http_fetch: cannot run curl\n");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_http_fetch: curl failed (%d)\n", status);
        std::exit(1);
    }
}

// One line per comparison: the median times of the rounds and the median and worst of the rounds' ratios
// (our time over the peer's in the same round: below 1, we were faster).
void ReportRounds(const std::string& what, const std::vector<double>& ours, const char* peer,
                  const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i) {
        ratios.push_back(ours[i] / theirs[i]);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("%-30s client %7.2f ms | %-20s %7.2f ms | ratio median %.2f worst %.2f (%zu rounds)\n",
                what.c_str(), median(ours) * 1e3, peer, median(theirs) * 1e3, median(ratios),
                *std::max_element(ratios.begin(), ratios.end()), ratios.size());
    std::fflush(stdout);
}

}  // namespace

int main() {
    kolib::KeepFreedMemoryForReuse();  // as the programs do
    bench::CScratchDir scratch;
    const std::string site = scratch.Path() + "/site";
    struct Set {
        const char* label;
        const char* folder;
        size_t count;
        size_t size;
    };
    const Set sets[] = {{"fetch 1000 x 1 KB", "small", 1000, 1024},
                        {"fetch 100 x 1 MB", "large", 100, 1 << 20}};
    for (const Set& set : sets) {
        std::filesystem::create_directories(site + "/" + set.folder);
        const std::string content(set.size, 'x');
        for (size_t i = 0; i < set.count; ++i) {
            std::ofstream(site + "/" + set.folder + "/" + std::to_string(i) + ".dat", std::ios::binary)
                << content;
        }
    }
    integration::CNginxServer nginx;
    std::string error;
    if (!nginx.Start(site, error)) {
        std::fprintf(stderr, "bench_http_fetch: %s\n", error.c_str());
        return 1;
    }
    auto client = http::CCurlHttpClient::Create();
    if (!client || !client->Start()) {
        std::fprintf(stderr, "bench_http_fetch: no HTTP client\n");
        return 1;
    }
    CPlainMultiFetcher peerFetcher;
    for (const Set& set : sets) {
        std::vector<std::string> urls;
        const std::string configPath = scratch.Path() + "/" + set.folder + ".curl";
        std::ofstream config(configPath);
        for (size_t i = 0; i < set.count; ++i) {
            urls.push_back(nginx.Url(std::string(set.folder) + "/" + std::to_string(i) + ".dat"));
            config << "url = \"" << urls.back() << "\"\noutput = \"/dev/null\"\n";
        }
        config.close();
        const size_t bytes = set.count * set.size;
        // Warm-up of both in-process sides: connections open, files in the page cache.
        FetchWithClient(*client, urls, true);
        CheckRound("client warm-up", set.count, bytes);
        peerFetcher.Fetch(urls);
        CheckRound("libcurl warm-up", set.count, bytes);
        // Who goes first alternates from round to round, so neither always finds the other's leftovers.
        std::vector<double> dispatched, onWorker, multi, process;
        const auto time = [](std::vector<double>& seconds, const std::function<void()>& work) {
            seconds.push_back(bench::BestSeconds(1, work));
        };
        for (int round = 0; round < kRounds; ++round) {
            const auto ours = [&] {
                time(dispatched, [&] { FetchWithClient(*client, urls, false); });
                CheckRound("client, dispatch", set.count, bytes);
                time(onWorker, [&] { FetchWithClient(*client, urls, true); });
                CheckRound("client, on worker", set.count, bytes);
            };
            const auto peers = [&] {
                time(multi, [&] { peerFetcher.Fetch(urls); });
                CheckRound("libcurl multi", set.count, bytes);
                time(process, [&] { FetchWithCurl(configPath); });
            };
            if (round % 2 == 0) {
                ours();
                peers();
            } else {
                peers();
                ours();
            }
        }
        ReportRounds(std::string(set.label) + ", dispatch", dispatched, "libcurl multi, warm", multi);
        ReportRounds(std::string(set.label) + ", on worker", onWorker, "libcurl multi, warm", multi);
        ReportRounds(std::string(set.label) + ", on worker", onWorker, "curl --parallel, cold", process);
    }
    client->Stop();
    return 0;
}
