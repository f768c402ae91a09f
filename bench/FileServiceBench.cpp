// The file service's cache against nginx over HTTP keep-alive: the same client on loopback fetches the
// same files from both, with the same connections and the same requests in flight (pipelined on each
// connection), and the figures are printed side by side with their ratios. A game opens one connection
// and asks for many files at once, so the one-connection cases come first.
// Every file is in the cache beforehand; a round in which the service downloaded anything (a cache miss
// would still bring the right bytes, from nginx) or either side fell short of the bytes asked for fails
// the bench. Each comparison runs five rounds (ours, nginx, nginx, ours in each; the other way round in
// the next) and prints the median and the worst of the rounds' ratios.
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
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

constexpr int kRounds = 5;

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
    double p99Ms = 0;
    size_t failures = 0;
};

// One peer's wire format: how to ask for a name and how long the answer in `buffer` is (0: incomplete).
struct Protocol {
    const char* greeting;  // what the peer answers the handshake with; empty: no handshake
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

const Protocol kFileService{prepare::kGreetingToken, &FileServiceRequest, &FileServiceAnswer};
const Protocol kHttp{"", &HttpRequest, &HttpAnswer};

// One connection of the client: the first `used` bytes of `buffer` are received and not yet parsed, and
// the send times of the requests still unanswered.
struct Connection {
    int fd = -1;
    std::vector<char> buffer;
    size_t used = 0;
    std::deque<Clock::time_point> sent;
};

bool Handshake(Connection& connection, const Protocol& protocol) {
    const size_t length = std::string_view(protocol.greeting).size();
    if (length == 0) {
        return true;
    }
    send(connection.fd, prepare::kHandshakeToken, 4, MSG_NOSIGNAL);
    char greeting[8];
    size_t got = 0;
    while (got < length) {
        const ssize_t part = recv(connection.fd, greeting + got, length - got, 0);
        if (part <= 0) {
            return false;
        }
        got += static_cast<size_t>(part);
    }
    return true;
}

// Fetches `names` in order over `connectionCount` connections, keeping up to `inFlight` requests
// outstanding on each (sent together, so the server sees them pipelined). The clock runs from the first
// request to the last answer; connecting is not timed.
Figures Fetch(int port, const Protocol& protocol, const std::vector<std::string>& names, int connectionCount,
              size_t inFlight) {
    Figures figures;
    std::vector<Connection> connections(static_cast<size_t>(connectionCount));
    for (Connection& connection : connections) {
        connection.fd = Connect(port);
        if (connection.fd < 0 || !Handshake(connection, protocol)) {
            figures.failures = names.size();
            for (Connection& opened : connections) {
                if (opened.fd >= 0) {
                    close(opened.fd);
                }
            }
            return figures;
        }
    }
    std::vector<double> latencies;
    latencies.reserve(names.size());
    std::vector<pollfd> waiting(connections.size());
    size_t next = 0;
    const auto start = Clock::now();
    bool broken = false;
    while (latencies.size() < names.size() && !broken) {
        for (size_t c = 0; c < connections.size(); ++c) {
            Connection& connection = connections[c];
            std::string batch;
            while (next < names.size() && connection.sent.size() < inFlight) {
                batch += protocol.request(names[next++]);
                connection.sent.push_back(Clock::now());
            }
            if (!batch.empty()) {
                send(connection.fd, batch.data(), batch.size(), MSG_NOSIGNAL);
            }
            waiting[c] = {connection.fd, POLLIN, 0};
        }
        if (poll(waiting.data(), waiting.size(), 5000) <= 0) {
            std::fprintf(stderr, "no answer within 5 s after %zu answers (%zu sent)\n", latencies.size(),
                         next);
            break;
        }
        for (size_t c = 0; c < connections.size(); ++c) {
            if ((waiting[c].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            Connection& connection = connections[c];
            // Received straight behind what is there, into memory kept from pass to pass: the client
            // copies a byte no more than it must, for either peer.
            constexpr size_t kChunk = 1 << 18;
            if (connection.buffer.size() < connection.used + kChunk) {
                connection.buffer.resize(connection.used + kChunk);
            }
            const ssize_t got = recv(connection.fd, connection.buffer.data() + connection.used, kChunk, 0);
            if (got <= 0) {
                broken = true;
                break;
            }
            connection.used += static_cast<size_t>(got);
            const std::string_view received(connection.buffer.data(), connection.used);
            size_t parsed = 0;
            size_t payload = 0;
            while (const size_t length = protocol.answerLength(received.substr(parsed), payload)) {
                parsed += length;
                figures.bytes += payload;
                figures.failures += payload == 0 ? 1 : 0;
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - connection.sent.front())
                        .count());
                connection.sent.pop_front();
            }
            std::memmove(connection.buffer.data(), connection.buffer.data() + parsed,
                         connection.used - parsed);
            connection.used -= parsed;
        }
    }
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (Connection& connection : connections) {
        close(connection.fd);
    }
    figures.requests = latencies.size();
    figures.failures += names.size() - latencies.size();
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        figures.p99Ms = latencies[latencies.size() * 99 / 100];
    }
    return figures;
}

// One comparison: the requests, how they travel, and the figure that counts (bytes or files per second).
struct Case {
    std::string label;
    std::vector<std::string> names;
    size_t fileBytes;
    int connections;
    size_t inFlight;
    bool countFiles;  // small files: files per second; large: MB per second
};

double Rate(const Case& c, const Figures& figures) {
    return (c.countFiles ? static_cast<double>(figures.requests) : figures.bytes / 1e6) / figures.seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Two fetches taken together: their bytes and times add up, the p99 is the worse one.
Figures Join(const Figures& first, const Figures& second) {
    Figures both;
    both.seconds = first.seconds + second.seconds;
    both.bytes = first.bytes + second.bytes;
    both.requests = first.requests + second.requests;
    both.p99Ms = std::max(first.p99Ms, second.p99Ms);
    both.failures = first.failures + second.failures;
    return both;
}

// kRounds rounds. Each fetches the set four times, in the order ours, nginx, nginx, ours (the other way
// round in even rounds), so that a load on the shared machine that rises or falls during the round
// weighs on both sides alike. Throughput ratios: ours / nginx (above 1: we are faster), so the worst is the
// lowest; p99 ratios the other way round.
bool Compare(const Case& c, int port, int nginxPort) {
    const char* unit = c.countFiles ? "files/s" : "MB/s";
    std::printf("%s\n", c.label.c_str());
    std::vector<double> rateRatios;
    std::vector<double> p99Ratios;
    size_t failures = 0;
    const size_t expectedBytes = 2 * c.names.size() * c.fileBytes;
    for (int round = 1; round <= kRounds; ++round) {
        Figures ours;
        Figures nginx;
        const size_t downloadsBefore = g_downloads.load();
        const auto fetchOurs = [&] { return Fetch(port, kFileService, c.names, c.connections, c.inFlight); };
        const auto fetchNginx = [&] { return Fetch(nginxPort, kHttp, c.names, c.connections, c.inFlight); };
        if (round % 2 == 1) {
            ours = fetchOurs();
            nginx = fetchNginx();
            nginx = Join(nginx, fetchNginx());
            ours = Join(ours, fetchOurs());
        } else {
            nginx = fetchNginx();
            ours = fetchOurs();
            ours = Join(ours, fetchOurs());
            nginx = Join(nginx, fetchNginx());
        }
        rateRatios.push_back(Rate(c, ours) / Rate(c, nginx));
        p99Ratios.push_back(ours.p99Ms / nginx.p99Ms);
        std::printf("  round %d  ours %9.0f %s p99 %8.3f ms | nginx %9.0f %s p99 %8.3f ms | %.2f%s\n", round,
                    Rate(c, ours), unit, ours.p99Ms, Rate(c, nginx), unit, nginx.p99Ms, rateRatios.back(),
                    ours.failures + nginx.failures != 0 ? "  FAILURES" : "");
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
        failures += ours.failures + nginx.failures;
    }
    std::printf("  ratio ours / nginx, %d rounds: %s median %.2f worst %.2f | p99 median %.2f worst %.2f\n",
                kRounds, unit, Median(rateRatios), *std::min_element(rateRatios.begin(), rateRatios.end()),
                Median(p99Ratios), *std::max_element(p99Ratios.begin(), p99Ratios.end()));
    std::fflush(stdout);
    return failures == 0;
}

std::vector<std::string> Repeat(const std::vector<std::string>& names, int times) {
    std::vector<std::string> repeated;
    for (int i = 0; i < times; ++i) {
        repeated.insert(repeated.end(), names.begin(), names.end());
    }
    return repeated;
}

}  // namespace

int main(int argc, char** argv) {
    // Optional: only the comparisons whose label holds this text.
    const std::string only = argc > 1 ? argv[1] : "";
    kolib::KeepFreedMemoryForReuse();  // as the programs do
    bench::CScratchDir site;
    bench::CScratchDir cache;
    const prepare::SuffixList suffixes("cbp,swf,zip,txt,dat");
    std::vector<uint8_t> dictionary;
    // Files named `prefix` + i + `suffix`, `size` bytes each, on nginx's site and in the service's cache
    // (head scrambled) with their dictionary records.
    auto addFiles = [&](const std::string& prefix, const char* suffix, int count, size_t size) {
        std::vector<std::string> names;
        for (int n = 0; n < count; ++n) {
            names.push_back(prefix + std::to_string(n) + suffix);
            const std::string& name = names.back();
            std::string content(size, '\0');
            for (size_t i = 0; i < size; ++i) {
                content[i] = static_cast<char>((i * 131 + name.size() + n) & 0xFF);
            }
            const std::string sitePath = site.Path() + "/" + name;
            kolib::file::CreateDirectoryTree(kolib::file::GetDirectoryPart(sitePath));
            FILE* plain = std::fopen(sitePath.c_str(), "wb");
            std::fwrite(content.data(), 1, content.size(), plain);
            std::fclose(plain);
            prepare::AppendDictionaryRecord(
                dictionary, name,
                prepare::BufferChecksum(name, reinterpret_cast<const uint8_t*>(content.data()), size,
                                        suffixes));
            prepare::ScrambleHead(reinterpret_cast<uint8_t*>(content.data()),
                                  std::min(size, prepare::kScrambledHeadBytes));
            const std::string cachePath = cache.Path() + "/" + name;
            kolib::file::CreateDirectoryTree(kolib::file::GetDirectoryPart(cachePath));
            FILE* stored = std::fopen(cachePath.c_str(), "wb");
            std::fwrite(content.data(), 1, content.size(), stored);
            std::fclose(stored);
        }
        return names;
    };
    const std::vector<std::string> tiny = addFiles("tiny/f", ".swf", 400, 2048);
    const std::vector<std::string> small = addFiles("small/f", ".swf", 1000, 1024);
    const std::vector<std::string> medium = addFiles("medium/f", ".dat", 20, 1 << 20);
    const std::vector<std::string> large = addFiles("large/f", ".dat", 16, 2 << 20);
    prepare::ResourceDictionary listed;
    listed.Parse(dictionary.data(), dictionary.size());

    integration::CNginxServer nginx;
    std::string error;
    if (!nginx.Start(site.Path(), error)) {
        std::fprintf(stderr, "bench_file_service: nginx does not start: %s\n", error.c_str());
        return 1;
    }
    auto client = http::CCurlHttpClient::Create();
    client->Start();
    prepare::CSessionServer server(client.get(), listed, suffixes);
    server.SetCacheDirectory(cache.Path());
    server.SetResourceBase(nginx.Url(""));
    server.SetPort(0);
    if (!server.Start()) {
        std::fprintf(stderr, "bench_file_service: the file service does not start\n");
        return 1;
    }

    const Case cases[] = {
        {"one connection, 16 x 2 MB pipelined (the set twice)", Repeat(large, 2), 2 << 20, 1, 16, false},
        {"one connection, 400 x 2 KB pipelined (the set 3 times)", Repeat(tiny, 3), 2048, 1, 400, true},
        {"one connection, 400 x 2 KB one at a time", tiny, 2048, 1, 1, true},
        {"one connection, 1 KB x 5000, 32 in flight", Repeat(small, 5), 1024, 1, 32, true},
        {"one connection, 1 MB x 200, 32 in flight", Repeat(medium, 10), 1 << 20, 1, 32, false},
        {"32 connections, 1 MB x 200, one in flight on each", Repeat(medium, 10), 1 << 20, 32, 1, false},
    };
    // Warm both (page cache, buffers, connections), then measure.
    for (const Case& c : cases) {
        if (c.label.find(only) == std::string::npos) {
            continue;
        }
        Fetch(server.LocalPort(), kFileService, c.names, c.connections, c.inFlight);
        Fetch(nginx.Port(), kHttp, c.names, c.connections, c.inFlight);
    }
    kolib::SetLogSink(&CountDownloads);
    bool ok = true;
    for (const Case& c : cases) {
        if (c.label.find(only) == std::string::npos) {
            continue;
        }
        ok = Compare(c, server.LocalPort(), nginx.Port()) && ok;
    }
    kolib::SetLogSink(nullptr);
    server.Stop();
    client->Stop();
    if (!ok) {
        std::fprintf(stderr, "bench_file_service: some requests failed\n");
    }
    return ok ? 0 : 1;
}
