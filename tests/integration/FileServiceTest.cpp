// The file service as the game movie sees it: a real TCP client on loopback, nginx as the CDN.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Services.h"
#include "base/file/FileHelpers.h"
#include "http/CurlHttpClient.h"
#include "prepare/FileChecksum.h"
#include "prepare/FileService.h"
#include "prepare/HeadScramble.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/SessionProtocol.h"
#include "prepare/SessionServer.h"
#include "prepare/SuffixList.h"
#include "support/FakeMovie.h"
#include "support/NginxServer.h"
#include "support/ScopedLogCapture.h"
#include "support/ScriptedServer.h"
#include "support/TestSupport.h"

namespace {

using testing_support::CTempDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

using testing_support::CFakeMovie;
using testing_support::FileReply;
using testing_support::movie_wire::Frame;
using testing_support::movie_wire::GetFileRequest;
using testing_support::movie_wire::Le32;
using testing_support::movie_wire::SetAddressesRequest;

class FileServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_files = {{"ui/main.swf", std::string(5000, 'S') + "movie"},
                   {"a/b/c.txt", "tiny"},
                   {"cfg.dat", std::string(300, 'd')},
                   {"unlisted.png", "png bytes"}};
        std::vector<uint8_t> dictionary;
        for (const auto& [name, content] : m_files) {
            testing_support::WriteTree(m_site.Path(), {{name, content}});
            const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
            prepare::AppendDictionaryRecord(dictionary, name,
                                            prepare::BufferChecksum(name, bytes, content.size(), m_suffixes));
        }
        m_dictionary.Parse(dictionary.data(), dictionary.size());
        std::string error;
        ASSERT_TRUE(m_nginx.Start(m_site.Path(), error)) << error;
        m_foreign.SetAddress("127.0.0.7");
        m_foreign.KeepAccessLog();
        ASSERT_TRUE(m_foreign.Start(m_site.Path(), error)) << error;
        m_http = http::CCurlHttpClient::Create();
        ASSERT_TRUE(m_http && m_http->Start());
        m_server = std::make_unique<prepare::CSessionServer>(m_http.get(), m_dictionary, m_suffixes);
        m_server->SetCacheDirectory(m_cache.Path());
        m_server->SetResourceBase(m_nginx.Url(""));
        m_server->SetPort(0);
        ASSERT_TRUE(m_server->Start());
    }
    void TearDown() override {
        m_server.reset();
        m_http->Stop();
    }

    const prepare::SuffixList m_suffixes{"cbp,swf,zip,txt,dat"};
    prepare::ResourceDictionary m_dictionary;
    std::vector<std::pair<std::string, std::string>> m_files;
    CTempDir m_site;
    CTempDir m_cache;
    integration::CNginxServer m_nginx;
    integration::CNginxServer m_foreign;  // a server on another loopback address that is not the CDN
    std::unique_ptr<http::CCurlHttpClient> m_http;
    std::unique_ptr<prepare::CSessionServer> m_server;
};

}  // namespace

TEST_F(FileServiceTest, DownloadsOnceThenServesFromTheScrambledCache) {
    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Connected());
    // Handshake and two requests in one write.
    movie.Send(prepare::kHandshakeToken + GetFileRequest(10, "first", "ui/main.swf") +
               GetFileRequest(20, "second", "a/b/c.txt"));
    ASSERT_EQ(movie.Read(4), prepare::kGreetingToken);
    std::map<std::string, FileReply> replies;
    for (int i = 0; i < 2; ++i) {
        FileReply reply = movie.ReadReply();
        replies[reply.tag] = reply;
    }
    ASSERT_EQ(replies["first"].status, 0);
    EXPECT_EQ(replies["first"].data, m_files[0].second);
    EXPECT_EQ(replies["first"].echo[0], 10u);
    EXPECT_EQ(replies["first"].echo[2], 12u);
    EXPECT_EQ(replies["second"].data, "tiny");

    // Stored with the head scrambled (a 4-byte file: its one word), in sub-directories made on the way.
    std::string expected = m_files[0].second;
    prepare::ScrambleHead(reinterpret_cast<uint8_t*>(expected.data()), prepare::kScrambledHeadBytes);
    for (int i = 0; i < 100 && (ReadFile(m_cache / "ui/main.swf") != expected ||
                                ReadFile(m_cache / "a/b/c.txt").size() != 4);
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ReadFile(m_cache / "ui/main.swf"), expected);
    EXPECT_NE(ReadFile(m_cache / "a/b/c.txt"), "tiny");
    EXPECT_EQ(ReadFile(m_cache / "a/b/c.txt").size(), 4u);

    // With the CDN gone the cache answers.
    m_nginx.Stop();
    movie.Send(GetFileRequest(30, "again", "ui/main.swf"));
    const FileReply again = movie.ReadReply();
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.data, m_files[0].second);
}

// Cached files are read and checked in steps; whatever the size, the reply holds exactly the plain bytes,
// the pipelined replies come in the order of the requests, and a large one leaves in several sends.
TEST_F(FileServiceTest, CacheHitsOfEverySizeArriveExactlyAndInOrder) {
    const size_t sizes[] = {0, 1, 255, 256, 257, 65535, 65536, 65537, 3 * 65536 + 5, (2 << 20) + 3};
    std::vector<std::pair<std::string, std::string>> cached;
    std::vector<uint8_t> dictionary;
    for (const size_t size : sizes) {
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            content[i] = static_cast<char>((i * 7 + size) & 0xFF);
        }
        cached.emplace_back("sizes/" + std::to_string(size) + ".dat", content);
    }
    // A copy whose bytes differ only after the first steps: stale, and the CDN does not have it.
    cached.emplace_back("sizes/late-change.dat", std::string(3 * 65536 + 5, 'L'));
    for (const auto& [name, content] : cached) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
        prepare::AppendDictionaryRecord(dictionary, name,
                                        prepare::BufferChecksum(name, bytes, content.size(), m_suffixes));
        std::string stored = content;
        prepare::ScrambleHead(reinterpret_cast<uint8_t*>(stored.data()),
                              std::min(stored.size(), prepare::kScrambledHeadBytes));
        if (name == "sizes/late-change.dat") {
            stored[2 * 65536 + 1] = 'x';
        }
        testing_support::WriteTree(m_cache.Path(), {{name, stored}});
    }
    m_dictionary.Parse(dictionary.data(), dictionary.size());

    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Handshake());
    std::string requests;
    for (size_t i = 0; i < cached.size(); ++i) {
        requests += GetFileRequest(static_cast<uint32_t>(1000 + i), cached[i].first, cached[i].first);
    }
    ASSERT_TRUE(movie.Send(requests));
    for (size_t i = 0; i < cached.size(); ++i) {
        SCOPED_TRACE(cached[i].first);
        const FileReply reply = movie.ReadReply();
        EXPECT_EQ(reply.echo[0], 1000 + i);
        EXPECT_EQ(reply.tag, cached[i].first);
        if (cached[i].first == "sizes/late-change.dat") {
            EXPECT_EQ(reply.status, 1);  // not served from the cache; the CDN answers 404
            continue;
        }
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.length, cached[i].second.size());
        EXPECT_TRUE(reply.data == cached[i].second);
    }
}

TEST_F(FileServiceTest, StaleCacheMissingFilesAndRefusedNames) {
    // A cached copy stored without the scramble counts as damaged and is fetched again.
    WriteFile(m_cache / "cfg.dat", m_files[2].second);
    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Handshake());
    movie.Send(GetFileRequest(1, "stale", "cfg.dat"));
    EXPECT_EQ(movie.ReadReply().data, m_files[2].second);

    // Something unreadable where the cached file should be (a directory): fetched, never a short reply.
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(m_cache / "unlisted.png"));
    movie.Send(GetFileRequest(9, "unreadable", "unlisted.png"));
    const FileReply unreadable = movie.ReadReply();
    EXPECT_EQ(unreadable.status, 0);
    EXPECT_EQ(unreadable.length, m_files[3].second.size());
    EXPECT_EQ(unreadable.data, m_files[3].second);

    movie.Send(GetFileRequest(2, "missing", "no/such.swf"));
    const FileReply missing = movie.ReadReply();
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.url, m_nginx.Url("no/such.swf"));
    EXPECT_GT(missing.length, 0u);  // nginx's 404 page
    EXPECT_FALSE(kolib::file::FileExists(m_cache / "no/such.swf"));

    WriteFile(m_site / "secret.txt", "outside");
    const std::string hostile[] = {"/etc/passwd",
                                   "../secret.txt",
                                   "a/../../secret.txt",
                                   "a/..",
                                   "..",
                                   "a\\b.txt",
                                   "",
                                   "a/%2e%2e/%2e%2e/secret.txt",
                                   "../secret.txt?v=1",
                                   std::string("a\0b.txt", 7),
                                   std::string(120, 'n') + "/../x"};
    uint32_t echo = 100;
    for (const std::string& name : hostile) {
        SCOPED_TRACE(name);
        movie.Send(GetFileRequest(echo, "hostile", name));
        const FileReply reply = movie.ReadReply();
        EXPECT_EQ(reply.echo[0], echo);
        EXPECT_EQ(reply.status, 1);
        EXPECT_EQ(reply.length, 0u);
        ++echo;
    }
    EXPECT_FALSE(kolib::file::FileExists(m_cache.Path() + "/../secret.txt"));
}

TEST_F(FileServiceTest, CommandOneStaysInsideTheCacheAndOnHttp) {
    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Handshake());
    const std::string inside = m_cache / "sub";
    const std::string tooLong = "/" + std::string(127, 'x');  // 128 characters: refused
    struct Case {
        std::string directory;
        std::string base;
        std::string expectedFile;  // where the next download is cached
    };
    const Case cases[] = {
        {inside, m_nginx.Url(""), inside + "/a/b/c.txt"},
        {"/tmp", m_nginx.Url(""), inside + "/a/b/c.txt"},  // outside: the earlier setting stays
        {m_cache / "sub/../..", m_nginx.Url(""), inside + "/a/b/c.txt"},
        {tooLong, m_nginx.Url(""), inside + "/a/b/c.txt"},
        {m_cache / "other", "file:///etc/", m_cache / "other/a/b/c.txt"},  // directory taken, base refused
        // A server that is not the game's CDN: the base is refused, the CDN still answers.
        {m_cache / "second", m_foreign.Url(""), m_cache / "second/a/b/c.txt"},
        {m_cache / "third", m_foreign.Url("") + "cdn/", m_cache / "third/a/b/c.txt"},
    };
    uint32_t echo = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory + " " + c.base);
        movie.Send(SetAddressesRequest(c.directory, c.base) + GetFileRequest(echo, "t", "a/b/c.txt"));
        const FileReply reply = movie.ReadReply();
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.data, "tiny");
        for (int i = 0; i < 100 && !kolib::file::FileExists(c.expectedFile); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(kolib::file::FileExists(c.expectedFile));
        ++echo;
    }
    EXPECT_FALSE(kolib::file::FileExists("/tmp/a/b/c.txt"));
    EXPECT_EQ(m_foreign.AccessLog(), "") << "the foreign server was asked";
}

// The bases command 1 may set: the CDN's own (its letters in any case in scheme and host) or a folder
// below it.
TEST_F(FileServiceTest, CommandOneKeepsToTheGamesCdn) {
    testing_support::WriteTree(m_site.Path(), {{"sub/a/b/c.txt", "below"}});
    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Handshake());
    const std::string cdn = m_nginx.Url("");
    std::string upper = cdn;
    std::transform(upper.begin(), upper.begin() + 10, upper.begin(), ::toupper);  // "HTTP://127."
    const struct {
        std::string base;
        std::string expected;
    } cases[] = {
        {cdn + "sub/", "below"},
        {cdn + "sub", "below"},
        {cdn + "sub/../", "below"},  // a step out of the CDN's folder: the earlier base stays
        {upper, "tiny"},
        {cdn + "sub/", "below"},
        {cdn.substr(0, cdn.size() - 1) + "0/", "below"},  // another port: refused
    };
    uint32_t echo = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        movie.Send(SetAddressesRequest(m_cache.Path(), c.base) + GetFileRequest(echo++, "t", "a/b/c.txt"));
        const FileReply reply = movie.ReadReply();
        EXPECT_EQ(reply.data, c.expected);
        // The next request downloads again: the file writer stores this answer after it was sent.
        for (int i = 0; i < 100 && !kolib::file::FileExists(m_cache / "a/b/c.txt"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::filesystem::remove(m_cache / "a/b/c.txt");
    }
}

// The client's own service answers only the connections it hands over itself: another program that
// connects to its port gets nothing, and no download lands on the game frame or the dictionary.
TEST(FileServiceOwn, ServesOnlyItsOwnConnectionsAndKeepsItsFiles) {
    CTempDir site;
    CTempDir cache;
    testing_support::WriteTree(site.Path(), {{"GameFrame.dat", "foreign frame"}, {"x.txt", "fine"}});
    WriteFile(cache / "GameFrame.dat", "the game");
    integration::CNginxServer nginx;
    nginx.KeepAccessLog();
    std::string error;
    ASSERT_TRUE(nginx.Start(site.Path(), error)) << error;
    auto http = http::CCurlHttpClient::Create();
    ASSERT_TRUE(http && http->Start());
    const prepare::SuffixList suffixes{"txt,dat"};
    prepare::ResourceDictionary dictionary;
    prepare::FileService files(dictionary, suffixes);
    files.ServeOnlyOwnConnections();
    files.ProtectNames({"GameFrame.dat", "dict.txt"});
    const int port = files.Start(0, cache.Path(), nginx.Url(""), http.get());
    ASSERT_GT(port, 0);

    CFakeMovie stranger(port);
    EXPECT_FALSE(stranger.Handshake(3000));
    EXPECT_TRUE(stranger.ClosedByServer());

    const int own = files.OpenConnection();
    ASSERT_GE(own, 0);
    CFakeMovie movie(CFakeMovie::Connection{own});
    ASSERT_TRUE(movie.Handshake());
    movie.Send(GetFileRequest(1, "a", "x.txt") + GetFileRequest(2, "b", "GameFrame.dat"));
    FileReply first = movie.ReadReply();
    FileReply second = movie.ReadReply();
    if (first.echo[0] != 1) {
        std::swap(first, second);  // the refusal needs no download: it may come first
    }
    EXPECT_EQ(first.data, "fine");
    // The frame is not current by the (empty) dictionary, so it would be downloaded: it is refused.
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(ReadFile(cache / "GameFrame.dat"), "the game");
    EXPECT_EQ(nginx.AccessLog().find("GameFrame"), std::string::npos);
    files.Stop();
    EXPECT_EQ(files.OpenConnection(), -1);
    http->Stop();
}

TEST_F(FileServiceTest, LongResourceBaseAndShortPayloads) {
    // The service's own base (the CDN address) has no length limit; connections made later take it.
    const std::string longBase = m_nginx.Url(std::string(200, 'p') + "/");
    m_server->SetResourceBase(longBase);
    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Handshake());
    const std::string name = std::string(100, 'q') + ".swf";
    movie.Send(GetFileRequest(5, "long", name));
    const FileReply reply = movie.ReadReply();
    EXPECT_EQ(reply.status, 1);
    EXPECT_EQ(reply.url, longBase + name);  // more than 255 bytes, kept whole

    // A request whose payload ends inside echo3: zeros stand in for what is missing, the name is empty.
    movie.Send(Frame("\x02" + Le32(7) + Le32(8) + std::string("\x09", 1)));
    const FileReply shortReply = movie.ReadReply();
    EXPECT_EQ(shortReply.echo[0], 7u);
    EXPECT_EQ(shortReply.echo[1], 8u);
    EXPECT_EQ(shortReply.echo[2], 9u);
    EXPECT_EQ(shortReply.status, 1);
}

TEST(FileServiceStart, TakesTheNextPortWhenOneIsBusyAndStops) {
    CTempDir cache;
    const int busyPort = integration::FreeLoopbackPort();
    const int blocker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(busyPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(blocker, 1), 0);

    auto http = http::CCurlHttpClient::Create();
    ASSERT_TRUE(http && http->Start());
    const prepare::ResourceDictionary dictionary;
    const prepare::SuffixList suffixes;
    prepare::FileService files(dictionary, suffixes);
    const int port = files.Start(busyPort, cache.Path(), "http://127.0.0.1:1/", http.get());
    EXPECT_GT(port, busyPort);
    EXPECT_LT(port, busyPort + prepare::kPortsTried);
    {
        CFakeMovie movie(port);
        EXPECT_TRUE(movie.Handshake());
    }
    const auto start = std::chrono::steady_clock::now();
    files.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_FALSE(integration::CanConnect(port));
    close(blocker);
    http->Stop();
}

// A download that ends after its connection closed is not answered (the new connection of the same movie
// gets nothing of it), and the good body is still stored in the cache.
TEST_F(FileServiceTest, AResultForAClosedConnectionIsDropped) {
    std::atomic<bool> release{false};
    integration::CScriptedServer slow;
    slow.Route("late",
               [&release](const integration::RecordedRequest&, integration::CServerConnection& connection) {
                   while (!release.load() && !connection.Stopping()) {
                       std::this_thread::sleep_for(std::chrono::milliseconds(5));
                   }
                   connection.Send(integration::CScriptedServer::Answer(200, "OK", "late body"));
               });
    ASSERT_TRUE(slow.Start());
    m_server->SetResourceBase(slow.Url(""));
    {
        CFakeMovie first(m_server->LocalPort());
        ASSERT_TRUE(first.Handshake());
        first.Send(GetFileRequest(1, "late", "late.txt"));
        ASSERT_TRUE(slow.WaitForRequests(1, std::chrono::seconds(10)));
    }
    CFakeMovie second(m_server->LocalPort());
    ASSERT_TRUE(second.Handshake());
    release = true;
    for (int i = 0; i < 200 && ReadFile(m_cache / "late.txt").size() != 9; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ReadFile(m_cache / "late.txt").size(), 9u);  // stored, scrambled
    second.Send(GetFileRequest(2, "now", "a/b/c.txt"));
    m_server->SetResourceBase(m_nginx.Url(""));
    const FileReply reply = second.ReadReply();
    EXPECT_EQ(reply.tag, "now");  // the first reply this connection sees is its own
    slow.Stop();
}

// An answer longer than the service takes fails its request like any bad answer, whether its length is
// announced or only shows as it streams; nothing of it is cached.
TEST_F(FileServiceTest, AnAnswerOverTheSizeLimitFailsTheRequest) {
    constexpr size_t kLimit = 1024 * 1024;
    m_server->SetMaxResourceBytes(kLimit);
    integration::CScriptedServer cdn;
    cdn.Route(
        "announced", [](const integration::RecordedRequest&, integration::CServerConnection& connection) {
            connection.Send(integration::CScriptedServer::Answer(200, "OK", std::string(2 * kLimit, 'a')));
        });
    cdn.Route("streamed",
              [](const integration::RecordedRequest&, integration::CServerConnection& connection) {
                  connection.Close();
                  connection.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                  const std::string piece(64 * 1024, 's');
                  for (size_t sent = 0; sent < 4 * kLimit && connection.Send(piece); sent += piece.size()) {
                  }
              });
    cdn.Route("fits", [](const integration::RecordedRequest&, integration::CServerConnection& connection) {
        connection.Send(integration::CScriptedServer::Answer(200, "OK", std::string(kLimit, 'f')));
    });
    ASSERT_TRUE(cdn.Start());
    m_server->SetResourceBase(cdn.Url(""));
    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Handshake());
    struct Case {
        std::string name;
        int status;
        uint32_t length;
    };
    const Case cases[] = {
        {"announced.dat", 1, 0},
        {"streamed.dat", 1, 0},
        {"fits.dat", 0, kLimit},
    };
    uint32_t echo = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        movie.Send(GetFileRequest(echo, "big", c.name));
        const FileReply reply = movie.ReadReply();
        EXPECT_EQ(reply.echo[0], echo);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.length, c.length);
        ++echo;
    }
    for (int i = 0; i < 100 && !kolib::file::FileExists(m_cache / "fits.dat"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(kolib::file::FileExists(m_cache / "fits.dat"));
    EXPECT_FALSE(kolib::file::FileExists(m_cache / "announced.dat"));
    EXPECT_FALSE(kolib::file::FileExists(m_cache / "streamed.dat"));
    cdn.Stop();
}

// Links planted in the cache lead nowhere: nothing outside is read, written or overwritten through them,
// and a FIFO in place of a cached file does not stop the service.
TEST_F(FileServiceTest, LinksAndSpecialFilesInTheCacheLeadNowhere) {
    CTempDir outside;
    WriteFile(outside / "victim.txt", "victim");
    std::string scrambled = m_files[3].second;
    prepare::ScrambleHead(reinterpret_cast<uint8_t*>(scrambled.data()),
                          std::min(scrambled.size(), prepare::kScrambledHeadBytes));
    WriteFile(outside / "unlisted.png", scrambled);  // a valid cached copy, but outside the cache
    ASSERT_EQ(symlink(outside.Path().c_str(), (m_cache / "ui").c_str()), 0);
    ASSERT_EQ(symlink((outside / "victim.txt").c_str(), (m_cache / "cfg.dat.partial").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (m_cache / "escape").c_str()), 0);
    ASSERT_EQ(symlink((outside / "unlisted.png").c_str(), (m_cache / "unlisted.png").c_str()), 0);
    ASSERT_EQ(mkfifo((m_cache / "fifo.dat").c_str(), 0600), 0);

    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Handshake());
    // Downloads are written one after the other: once the last is stored, the earlier ones were tried.
    movie.Send(GetFileRequest(1, "dir", "ui/main.swf") + GetFileRequest(2, "partial", "cfg.dat") +
               SetAddressesRequest(m_cache / "escape/new", m_nginx.Url("")) +
               GetFileRequest(3, "sync", "a/b/c.txt"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(movie.ReadReply().status, 0);
    }
    for (int i = 0; i < 100 && !kolib::file::FileExists(m_cache / "a/b/c.txt"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(kolib::file::FileExists(m_cache / "a/b/c.txt"));  // command 1 kept the cache
    EXPECT_FALSE(kolib::file::FileExists(outside / "main.swf"));
    EXPECT_FALSE(kolib::file::FileExists(outside / "new"));
    EXPECT_EQ(ReadFile(outside / "victim.txt"), "victim");
    EXPECT_EQ(ReadFile(m_cache / "cfg.dat").size(), m_files[2].second.size());

    // With the CDN gone only the cache could answer, and it must not.
    m_nginx.Stop();
    movie.Send(GetFileRequest(4, "link", "unlisted.png") + GetFileRequest(5, "fifo", "fifo.dat"));
    for (const char* tag : {"link", "fifo"}) {
        SCOPED_TRACE(tag);
        const FileReply reply = movie.ReadReply();
        EXPECT_EQ(reply.tag, tag);
        EXPECT_EQ(reply.status, 1);
    }
}

// The cache directory may itself be named through a link: a connection's directory inside it is
// compared with where the link leads.
TEST_F(FileServiceTest, ACacheDirectoryNamedThroughALink) {
    CTempDir names;
    ASSERT_EQ(symlink(m_cache.Path().c_str(), (names / "cache").c_str()), 0);
    m_server->SetCacheDirectory(names / "cache");
    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Handshake());
    movie.Send(SetAddressesRequest(m_cache / "sub", m_nginx.Url("")) + GetFileRequest(1, "t", "a/b/c.txt"));
    EXPECT_EQ(movie.ReadReply().status, 0);
    for (int i = 0; i < 100 && !kolib::file::FileExists(m_cache / "sub/a/b/c.txt"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(kolib::file::FileExists(m_cache / "sub/a/b/c.txt"));
}

// A name's path reaches the resource server with the bytes a URL cannot carry escaped, its query as a
// query; the file is cached under the path alone.
TEST_F(FileServiceTest, NamesAndQueriesInTheDownloadAddress) {
    integration::CScriptedServer cdn;
    cdn.Route(
        "", [](const integration::RecordedRequest& request, integration::CServerConnection& connection) {
            connection.Send(integration::CScriptedServer::Answer(200, "OK", "content of " + request.path));
        });
    ASSERT_TRUE(cdn.Start());
    m_server->SetResourceBase(cdn.Url(""));
    struct Case {
        std::string name;
        std::string sent;    // the request target the CDN sees
        std::string cached;  // below the cache directory
    };
    const Case cases[] = {
        {"pics/a.png?v=3", "/pics/a.png?v=3", "pics/a.png"},
        {"with space.txt", "/with%20space.txt", "with space.txt"},
        {"hash#part.txt", "/hash%23part.txt", "hash#part.txt"},
        {"%41.txt?a=1&b=x y", "/%41.txt?a=1&b=x%20y", "%41.txt"},
        {"plus+\xc3\xa9.txt", "/plus%2B%C3%A9.txt", "plus+\xc3\xa9.txt"},
        {"a//b.txt", "/a/b.txt", "a/b.txt"},
        {"./c.txt", "/c.txt", "c.txt"},
    };
    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Handshake());
    uint32_t echo = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        movie.Send(GetFileRequest(echo++, "n", c.name));
        const FileReply reply = movie.ReadReply();
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.data, "content of " + c.sent);
        EXPECT_EQ(cdn.Requests().back().path, c.sent);
        const std::string body = "content of " + c.sent;
        for (int i = 0; i < 100 && ReadFile(m_cache / c.cached).size() != body.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(ReadFile(m_cache / c.cached).size(), body.size());
    }
    cdn.Stop();
}

// Downloads the file service started ("gets file" lines), counted from any thread.
// Two requests for the same file that is not cached yet, both in flight at once: each gets its own whole
// reply and the cache ends with one good copy.
TEST_F(FileServiceTest, TwoRequestsInFlightForTheSameUncachedFile) {
    integration::CScriptedServer cdn;
    const std::string content = std::string(3000, 'x') + "end";
    std::atomic<bool> release{false};
    cdn.Route("same.txt", [&release, &content](const integration::RecordedRequest&,
                                               integration::CServerConnection& connection) {
        // Held until the service has started both downloads, so the second finds no cached copy either.
        while (!release.load() && !connection.Stopping()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        connection.Send(integration::CScriptedServer::Answer(200, "OK", content));
    });
    ASSERT_TRUE(cdn.Start());
    m_server->SetResourceBase(cdn.Url(""));
    testing_support::CScopedLogCapture log;
    const auto downloadsStarted = [&log] { return log.CountContaining("gets file same.txt"); };
    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Handshake());
    movie.Send(GetFileRequest(1, "one", "same.txt") + GetFileRequest(2, "two", "same.txt"));
    for (int i = 0; i < 500 && downloadsStarted() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(downloadsStarted(), 2u);
    release = true;
    std::map<std::string, FileReply> replies;
    for (int i = 0; i < 2; ++i) {
        FileReply reply = movie.ReadReply();
        replies[reply.tag] = reply;
    }
    EXPECT_EQ(cdn.Requests().size(), 2u);
    for (const char* tag : {"one", "two"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(replies[tag].status, 0);
        EXPECT_EQ(replies[tag].data, content);
    }
    EXPECT_EQ(replies["one"].echo[0], 1u);
    EXPECT_EQ(replies["two"].echo[0], 2u);
    std::string stored = content;
    prepare::ScrambleHead(reinterpret_cast<uint8_t*>(stored.data()), prepare::kScrambledHeadBytes);
    for (int i = 0; i < 100 && ReadFile(m_cache / "same.txt") != stored; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ReadFile(m_cache / "same.txt"), stored);
    cdn.Stop();
}

// A string cut short by the end of its frame is echoed as far as it came.
TEST_F(FileServiceTest, ATruncatedTagIsEchoedAsItCame) {
    CFakeMovie movie(m_server->LocalPort());
    ASSERT_TRUE(movie.Handshake());
    movie.Send(Frame("\x02" + Le32(1) + Le32(2) + Le32(3) + std::string("\x32\x00", 2) + "abcde"));
    const FileReply reply = movie.ReadReply();
    EXPECT_EQ(reply.echo[0], 1u);
    EXPECT_EQ(reply.tag, "abcde");
    EXPECT_EQ(reply.status, 1);
}

// The attacks of a hostile local client, one after the other and bounded in size, against the real
// service: afterwards a well-behaved movie is still answered.
TEST_F(FileServiceTest, HostileClientsLeaveTheServiceAnswering) {
    const int port = m_server->LocalPort();
    const std::string oneRequest = GetFileRequest(1, "x", "ui/main.swf");
    struct Attack {
        const char* name;
        std::string opening;   // sent at once
        std::string repeated;  // then sent this many times without reading
        int repetitions;
    };
    const Attack attacks[] = {
        {"garbage without pause", prepare::kHandshakeToken, std::string(64 * 1024, 'g'), 256},
        {"a frame that never ends",
         prepare::kHandshakeToken + std::string("\xFF\xCC\xEE\xCC\x00\x00\x10\x00", 8),
         std::string(64 * 1024, 'f'), 32},
        {"an oversized frame", prepare::kHandshakeToken + std::string("\xFF\xCC\xEE\xCC\xFF\xFF\xFF\xFF", 8),
         "", 0},
        {"requests whose replies are never read", prepare::kHandshakeToken, oneRequest, 3000},
        {"truncated strings", prepare::kHandshakeToken,
         Frame("\x02" + Le32(1) + std::string("\xFF\xFF", 2) + "t"), 100},
        {"a half handshake", "KQ", "", 0},
        {"a wrong handshake", "EVIL", "", 0},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        testing_support::CLoopbackClient hostile(port);
        ASSERT_TRUE(hostile.Connected());
        // Sending ends when the service stops reading (back-pressure) for a while or closes.
        const auto sendBounded = [&hostile](const std::string& bytes) {
            for (size_t sent = 0; sent < bytes.size();) {
                pollfd writable{hostile.Descriptor(), POLLOUT, 0};
                if (poll(&writable, 1, 1000) <= 0) {
                    return false;
                }
                const ssize_t put = send(hostile.Descriptor(), bytes.data() + sent, bytes.size() - sent,
                                         MSG_DONTWAIT | MSG_NOSIGNAL);
                if (put < 0 && errno != EAGAIN) {
                    return false;
                }
                sent += put > 0 ? static_cast<size_t>(put) : 0;
            }
            return true;
        };
        for (int i = -1; i < attack.repetitions && sendBounded(i < 0 ? attack.opening : attack.repeated);
             ++i) {
        }

        CFakeMovie movie(port);
        ASSERT_TRUE(movie.Handshake());
        movie.Send(GetFileRequest(7, "normal", "a/b/c.txt"));
        const FileReply reply = movie.ReadReply();
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.data, "tiny");
    }
}

// The application's services: one HTTP client, started once, that the file service downloads through and
// whose answers its data thread dispatches. Destroyed with a download still under way, they end without
// waiting for it and leave no port open.
TEST(Services, ServeThroughTheirOwnClientAndEndWithADownloadUnderWay) {
    CTempDir site;
    CTempDir cache;
    const std::string content = "served through the services";
    testing_support::WriteTree(site.Path(), {{"res/a.txt", content}});
    integration::CNginxServer nginx;
    std::string error;
    ASSERT_TRUE(nginx.Start(site.Path(), error)) << error;
    integration::CScriptedServer slow;
    slow.Route("stalls", [](const integration::RecordedRequest&, integration::CServerConnection& connection) {
        while (!connection.Stopping()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ASSERT_TRUE(slow.Start());

    auto services = std::make_unique<app::Services>();
    EXPECT_EQ(services->HttpClient(), nullptr);
    ASSERT_TRUE(services->StartHttpClient());
    http::CCurlHttpClient* client = services->HttpClient();
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(services->StartHttpClient());  // started already: the same client goes on
    EXPECT_EQ(services->HttpClient(), client);
    services->Suffixes().Set("txt");
    std::vector<uint8_t> dictionary;
    prepare::AppendDictionaryRecord(
        dictionary, "res/a.txt",
        prepare::BufferChecksum("res/a.txt", reinterpret_cast<const uint8_t*>(content.data()), content.size(),
                                services->Suffixes()));
    services->Dictionary().Parse(dictionary.data(), dictionary.size());
    const int port = services->Files().Start(0, cache.Path(), nginx.Url(""), client);
    ASSERT_GT(port, 0);

    CFakeMovie movie(port);
    ASSERT_TRUE(movie.Handshake());
    movie.Send(GetFileRequest(1, "good", "res/a.txt"));
    const FileReply reply = movie.ReadReply();
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.data, content);

    services->Files().SetResourceBase(slow.Url(""));  // for connections made from now on
    CFakeMovie waiting(port);
    ASSERT_TRUE(waiting.Handshake());
    waiting.Send(GetFileRequest(2, "late", "stalls"));
    ASSERT_TRUE(slow.WaitForRequests(1, std::chrono::seconds(10)));
    services.reset();
    EXPECT_FALSE(integration::CanConnect(port));
    slow.Stop();
}
