// The file service's cache against nginx over HTTP keep-alive: one client on loopback fetches the same
// files from both, 32 requests in flight, and the figures are printed side by side with their ratios.
// Every file is in the cache beforehand; a round in which the service downloaded anything (a cache miss
// would still bring the right bytes, from nginx) or either side fell short of the bytes asked for fails
// the bench. Who goes first alternates from round to round.
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "base/Log.h"
#include "base/MemoryPolicy.h"
#include "base/file/FileHelpers.h"
#include "http/CurlHttpClient.h"
#include "prepare/FileChecksum.h"
#include "prepare/HeadScramble.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/SessionProtocol.h"
#include "prepare/SessionServer.h"
#include "prepare/SuffixList.h"
#include "support/FakeMovie.h"
#include "support/NginxServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kInFlight = 32;

// Downloads the file service started (its "gets file" log line), counted from any thread.
std::atomic<size_t> g_downloads{0};

int CountDownloads(int, const char* text, size_t length) {
    constexpr std::string_view kDownload = "gets file ";
    if (std::string_view(text, length).find(kDownload) != std::string_view::npos) {
        g_downloads.fetch_add(1);
    }
    return 0;
}

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Figures {
    double seconds = 0;
    size_t bytes = 0;
    size_t requests = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    size_t failures = 0;
};

// One peer's wire format: how to ask for a name and how long the answer in `buffer` is (0: incomplete).
struct Protocol {
    std::string (*request)(const std::string& name);
    size_t (*answerLength)(std::string_view buffer, size_t& payload);
};

std::string FileServiceRequest(const std::string& name) {
    return testing_support::movie_wire::GetFileRequest(1, "", name);
}

size_t FileServiceAnswer(std::string_view buffer, size_t& payload) {
    testing_support::movie_wire::FileReplyView reply;
    const size_t total = testing_support::movie_wire::ParseFileReply(buffer, reply);
    payload = total != 0 && reply.status == prepare::kReplyFileFollows ? reply.length : 0;
    return total;
}

std::string HttpRequest(const std::string& name) {
    return "GET /" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

size_t HttpAnswer(std::string_view buffer, size_t& payload) {
    const size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return 0;
    }
    const size_t field = buffer.find("Content-Length: ");
    if (field == std::string::npos || field > headEnd) {
        return 0;
    }
    payload = std::stoul(std::string(buffer.substr(field + 16, 20)));
    const size_t total = headEnd + 4 + payload;
    if (buffer.compare(9, 3, "200") != 0) {
        payload = 0;
    }
    return buffer.size() >= total ? total : 0;
}

// Fetches `names` in order over one connection, keeping kInFlight requests outstanding.
Figures Fetch(int port, const std::string& greeting, const Protocol& protocol,
              const std::vector<std::string>& names) {
    Figures figures;
    const int fd = Connect(port);
    if (fd < 0) {
        figures.failures = names.size();
        return figures;
    }
    std::string buffer;
    char chunk[1 << 16];
    if (!greeting.empty()) {
        send(fd, prepare::kHandshakeToken, 4, MSG_NOSIGNAL);
        while (buffer.size() < greeting.size()) {
            const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) {
                close(fd);
                figures.failures = names.size();
                return figures;
            }
            buffer.append(chunk, static_cast<size_t>(got));
        }
        buffer.erase(0, greeting.size());
    }
    std::deque<Clock::time_point> sent;
    std::vector<double> latencies;
    latencies.reserve(names.size());
    size_t next = 0;
    const auto start = Clock::now();
    while (latencies.size() < names.size()) {
        std::string batch;
        while (next < names.size() && sent.size() < kInFlight) {
            batch += protocol.request(names[next++]);
            sent.push_back(Clock::now());
        }
        if (!batch.empty()) {
            send(fd, batch.data(), batch.size(), MSG_NOSIGNAL);
        }
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 5000) <= 0) {
            std::fprintf(stderr, "no answer within 5 s after %zu answers (%zu sent, %zu buffered)\n",
                         latencies.size(), next, buffer.size());
            break;
        }
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            break;
        }
        buffer.append(chunk, static_cast<size_t>(got));
        size_t payload = 0;
        size_t offset = 0;
        while (const size_t length =
                   protocol.answerLength(std::string_view(buffer).substr(offset), payload)) {
            offset += length;
            figures.bytes += payload;
            figures.failures += payload == 0 ? 1 : 0;
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent.front()).count());
            sent.pop_front();
        }
        buffer.erase(0, offset);
    }
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(fd);
    figures.requests = latencies.size();
    figures.failures += names.size() - latencies.size();
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        figures.p50Ms = latencies[latencies.size() / 2];
        figures.p99Ms = latencies[latencies.size() * 99 / 100];
    }
    return figures;
}

void PrintRound(int round, const Figures& ours, const Figures& nginx) {
    std::printf(
        "  round %d  ours %8.0f req/s %8.1f MB/s p99 %7.3f ms | nginx %8.0f req/s %8.1f MB/s p99 %7.3f ms"
        "%s\n",
        round, ours.requests / ours.seconds, ours.bytes / ours.seconds / 1e6, ours.p99Ms,
        nginx.requests / nginx.seconds, nginx.bytes / nginx.seconds / 1e6, nginx.p99Ms,
        ours.failures + nginx.failures != 0 ? "  FAILURES" : "");
    std::fflush(stdout);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Three rounds, ours and nginx one after the other in each (ours first in odd rounds), so both see the
// same machine; the ratios are the medians of the rounds'.
bool Compare(const char* what, int port, const std::vector<std::string>& names, size_t expectedBytes,
             int nginxPort) {
    const Protocol fileService{&FileServiceRequest, &FileServiceAnswer};
    const Protocol http{&HttpRequest, &HttpAnswer};
    std::printf("%s\n", what);
    std::vector<double> rateRatios;
    std::vector<double> p99Ratios;
    size_t failures = 0;
    for (int round = 1; round <= 3; ++round) {
        Figures ours;
        Figures nginx;
        const size_t downloadsBefore = g_downloads.load();
        if (round % 2 == 1) {
            ours = Fetch(port, prepare::kGreetingToken, fileService, names);
            nginx = Fetch(nginxPort, "", http, names);
        } else {
            nginx = Fetch(nginxPort, "", http, names);
            ours = Fetch(port, prepare::kGreetingToken, fileService, names);
        }
        PrintRound(round, ours, nginx);
        if (g_downloads.load() != downloadsBefore) {
            std::printf("  round %d: the file service downloaded %zu files: not all cache hits\n", round,
                        g_downloads.load() - downloadsBefore);
            ++failures;
        }
        if (ours.bytes != expectedBytes || nginx.bytes != expectedBytes) {
            std::printf("  round %d: %zu and %zu bytes, %zu expected\n", round, ours.bytes, nginx.bytes,
                        expectedBytes);
            ++failures;
        }
        rateRatios.push_back((ours.requests / ours.seconds) / (nginx.requests / nginx.seconds));
        p99Ratios.push_back(ours.p99Ms / nginx.p99Ms);
        failures += ours.failures + nginx.failures;
    }
    std::printf("  ratio (ours / nginx), median of 3: req/s %.2f  p99 %.2f (worst round %.2f)\n",
                Median(rateRatios), Median(p99Ratios), *std::max_element(p99Ratios.begin(), p99Ratios.end()));
    std::fflush(stdout);
    return failures == 0;
}

}  // namespace

int main() {
    kolib::KeepFreedMemoryForReuse();  // as the programs do
    bench::CScratchDir site;
    bench::CScratchDir cache;
    prepare::SetSuffixList("cbp,swf,zip,txt,dat");
    std::vector<uint8_t> dictionary;
    auto addFile = [&](const std::string& name, size_t size) {
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            content[i] = static_cast<char>((i * 131 + name.size()) & 0xFF);
        }
        const std::string sitePath = site.Path() + "/" + name;
        kolib::file::CreateDirectoryTree(kolib::file::GetDirectoryPart(sitePath));
        FILE* plain = std::fopen(sitePath.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), plain);
        std::fclose(plain);
        prepare::AppendDictionaryRecord(
            dictionary, name,
            prepare::BufferChecksum(name, reinterpret_cast<const uint8_t*>(content.data()), content.size()));
        prepare::ScrambleHead(reinterpret_cast<uint8_t*>(content.data()),
                              std::min(content.size(), prepare::kScrambledHeadBytes));
        const std::string cachePath = cache.Path() + "/" + name;
        kolib::file::CreateDirectoryTree(kolib::file::GetDirectoryPart(cachePath));
        FILE* stored = std::fopen(cachePath.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), stored);
        std::fclose(stored);
    };
    std::vector<std::string> small;
    std::vector<std::string> large;
    for (int i = 0; i < 1000; ++i) {
        small.push_back("small/f" + std::to_string(i) + ".swf");
        addFile(small.back(), 1024);
    }
    for (int i = 0; i < 20; ++i) {
        large.push_back("large/f" + std::to_string(i) + ".dat");
        addFile(large.back(), 1 << 20);
    }
    prepare::ParseDictionary(dictionary.data(), dictionary.size());

    integration::CNginxServer nginx;
    std::string error;
    if (!nginx.Start(site.Path(), error)) {
        std::fprintf(stderr, "bench_file_service: nginx does not start: %s\n", error.c_str());
        return 1;
    }
    auto client = http::CCurlHttpClient::Create();
    client->Start();
    prepare::CSessionServer server(client.get());
    server.SetCacheDirectory(cache.Path());
    server.SetResourceBase(nginx.Url(""));
    server.SetPort(0);
    if (!server.Start()) {
        std::fprintf(stderr, "bench_file_service: the file service does not start\n");
        return 1;
    }

    std::vector<std::string> smallRequests;
    for (int round = 0; round < 10; ++round) {
        smallRequests.insert(smallRequests.end(), small.begin(), small.end());
    }
    std::vector<std::string> largeRequests;
    for (int round = 0; round < 50; ++round) {
        largeRequests.insert(largeRequests.end(), large.begin(), large.end());
    }
    // Warm both (page cache, buffers, connections), then measure.
    const Protocol fileService{&FileServiceRequest, &FileServiceAnswer};
    const Protocol http{&HttpRequest, &HttpAnswer};
    Fetch(server.LocalPort(), prepare::kGreetingToken, fileService, small);
    Fetch(nginx.Port(), "", http, small);
    Fetch(server.LocalPort(), prepare::kGreetingToken, fileService, large);
    Fetch(nginx.Port(), "", http, large);
    kolib::SetLogSink(&CountDownloads);
    bool ok = Compare("file service cache hits, 1 KB x 10000, 32 in flight", server.LocalPort(),
                      smallRequests, smallRequests.size() * 1024, nginx.Port());
    ok = Compare("file service cache hits, 1 MB x 1000, 32 in flight", server.LocalPort(), largeRequests,
                 largeRequests.size() * (1 << 20), nginx.Port()) &&
         ok;
    kolib::SetLogSink(nullptr);
    server.Stop();
    client->Stop();
    if (!ok) {
        std::fprintf(stderr, "bench_file_service: some requests failed\n");
    }
    return ok ? 0 : 1;
}
