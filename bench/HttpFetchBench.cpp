// Fetching many files from a local nginx: the client (ten transfers at a time on reused handles) against
// curl --parallel --parallel-max 10 on the same URLs, run as a process the way an operator would.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "base/MemoryPolicy.h"
#include "http/CurlHttpClient.h"
#include "support/NginxServer.h"

extern char** environ;

namespace {

std::atomic<size_t> g_answers{0};
std::atomic<size_t> g_bytes{0};
std::atomic<size_t> g_failures{0};

void CountAnswer(void*, http::CCurlHttpResponse* response) {
    g_answers.fetch_add(1);
    g_bytes.fetch_add(response->body.size());
    if (!response->ok) {
        g_failures.fetch_add(1);
    }
}

// All URLs through one client. With `onWorker` the answers are taken on the worker thread as they come;
// otherwise through the completion dispatch on this thread, as the application does (every 5 ms here),
// which hands answers over at most every 100 ms.
void FetchWithClient(http::CCurlHttpClient& client, const std::vector<std::string>& urls, bool onWorker) {
    g_answers = 0;
    g_bytes = 0;
    for (const std::string& url : urls) {
        auto request = std::make_unique<http::CCurlHttpRequest>();
        request->method = http::kHttpGet;
        request->url = url;
        request->saveToFile = false;
        request->callback = &CountAnswer;
        request->deliverOnWorker = onWorker;
        client.AddRequest(std::move(request));
    }
    while (g_answers.load() < urls.size()) {
        if (!onWorker) {
            client.DispatchCompleted();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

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
    for (const Set& set : sets) {
        std::vector<std::string> urls;
        const std::string configPath = scratch.Path() + "/" + set.folder + ".curl";
        std::ofstream config(configPath);
        for (size_t i = 0; i < set.count; ++i) {
            urls.push_back(nginx.Url(std::string(set.folder) + "/" + std::to_string(i) + ".dat"));
            config << "url = \"" << urls.back() << "\"\noutput = \"/dev/null\"\n";
        }
        config.close();
        FetchWithClient(*client, urls, true);  // warm: connections open, files in the page cache
        if (g_failures.load() != 0 || g_bytes.load() != set.count * set.size) {
            std::fprintf(stderr, "bench_http_fetch: the client's answers are wrong\n");
            return 1;
        }
        const double peer = bench::BestSeconds(5, [&] { FetchWithCurl(configPath); });
        const double dispatched = bench::BestSeconds(5, [&] { FetchWithClient(*client, urls, false); });
        const double onWorker = bench::BestSeconds(5, [&] { FetchWithClient(*client, urls, true); });
        bench::Report(std::string(set.label) + ", dispatch", "client", dispatched, "curl --parallel", peer);
        bench::Report(std::string(set.label) + ", on worker", "client", onWorker, "curl --parallel", peer);
    }
    client->Stop();
    return 0;
}
