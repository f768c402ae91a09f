// The HTTP client against a real nginx on loopback and, for faults, the tests' own scripted server.
#include "http/CurlHttpClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/file/FileHelpers.h"
#include "prepare/FileChecksum.h"
#include "prepare/HeadScramble.h"
#include "prepare/SuffixList.h"
#include "support/NginxServer.h"
#include "support/ScopedLogCapture.h"
#include "support/ScriptedServer.h"
#include "support/TestSupport.h"

namespace {

using http::CCurlHttpClient;
using http::CCurlHttpRequest;
using http::CCurlHttpResponse;
using integration::CServerConnection;
using integration::RecordedRequest;
using testing::ElementsAre;
using testing_support::CTempDir;

// Upper bound for waiting on the client; the tests never measure time, this only keeps a broken client
// from hanging the suite.
constexpr auto kPatience = std::chrono::seconds(30);

// What a callback saw, copied out of the answer (the answer itself belongs to the client).
struct Answer {
    int requestType = 0;
    bool ok = false;
    int status = 0;
    std::string body;
    std::string errorText;
    // Sampled inside the callback itself, so it tells whether the writer had already been at work;
    // it stays false for a request without a localPath.
    bool fileExistedAtCallback = false;
    // The thread the callback ran on, compared with the test's own thread to tell delivery on the
    // worker from delivery by dispatch.
    std::thread::id thread;
};

// Collects answers from any thread.
class CCollector {
public:
    // Static, so that it fits the request's plain callback pointer; the user pointer must be a
    // CCollector. The whole Answer, file check included, is built before the mutex is taken, so
    // the lock covers no more than the append and the notification.
    static void Callback(void* user, CCurlHttpResponse* response) {
        auto* self = static_cast<CCollector*>(user);
        Answer answer;
        answer.requestType = response->request->requestType;
        answer.ok = response->ok;
        answer.status = response->status;
        answer.body.assign(response->body.begin(), response->body.end());
        answer.errorText = response->errorText;
        answer.fileExistedAtCallback =
            !response->request->localPath.empty() && kolib::file::FileExists(response->request->localPath);
        answer.thread = std::this_thread::get_id();
        std::lock_guard<std::mutex> guard(self->m_mutex);
        self->m_answers.push_back(answer);
        self->m_changed.notify_all();
    }

    // Returns a copy, so a test can walk the answers without the lock while another thread may
    // still append. The order is the order in which the callbacks ran.
    std::vector<Answer> Answers() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_answers;
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_answers.size();
    }
    // Blocks without dispatching, so it suits answers delivered on the worker; for the others use
    // DispatchUntil. The predicate is checked before sleeping, so an answer that came earlier is
    // not missed. False means fewer than `count` arrived within kPatience.
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_answers.size() >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Answer> m_answers;
};

// Log lines from any thread, while installed.
class HttpClientTest : public testing::Test {
protected:
    void SetUp() override {
        m_client = CCurlHttpClient::Create();
        ASSERT_NE(m_client, nullptr);
        ASSERT_TRUE(m_client->Start());
    }

    // Builds a GET that reports to m_collector. An empty localPath also switches saving off, so
    // the path alone decides whether a file is expected. The request is not queued yet: tests
    // change its method, headers or encoder before handing it to Add.
    std::unique_ptr<CCurlHttpRequest> Get(const std::string& url, int type = 0,
                                          const std::string& localPath = "") {
        auto request = std::make_unique<CCurlHttpRequest>();
        request->method = http::kHttpGet;
        request->url = url;
        request->requestType = type;
        request->saveToFile = !localPath.empty();
        request->localPath = localPath;
        request->userData = &m_collector;
        request->callback = &CCollector::Callback;
        return request;
    }

    // Zero from AddRequest means the request was accepted. The ASSERT macros need a void function,
    // and a failure leaves just this helper, not the calling test.
    void Add(std::unique_ptr<CCurlHttpRequest> request) {
        ASSERT_EQ(m_client->AddRequest(std::move(request)), 0);
    }

    // Runs the completion dispatch on this thread until `count` answers have arrived.
    bool DispatchUntil(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (m_collector.Count() < count && std::chrono::steady_clock::now() < deadline) {
            // The callbacks run inside this call, on the test's thread, which is why Count can
            // grow between two passes of the loop.
            m_client->DispatchCompleted();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Counted afresh, because the last dispatch may have completed the number just as the
        // deadline passed.
        return m_collector.Count() >= count;
    }

    // Polls, because a file is written after its callback: having the answer does not mean that
    // the file is there yet.
    static bool WaitForFile(const std::string& path) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!kolib::file::FileExists(path) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return kolib::file::FileExists(path);
    }

    // Declared before m_client and therefore destroyed after it: requests hold a raw pointer to
    // the collector, which must outlive the client that calls back into it.
    CCollector m_collector;
    std::unique_ptr<CCurlHttpClient> m_client;
};

// Makes repeatable binary data: byte i is i * 17 + seed, cut to eight bits. With seed 1 it begins
// 1, 18, 35, and byte 15 is 256, stored as 0, so zero bytes occur and code that treats a body as a
// C string would fail. As 17 is odd, 256 bytes in a row all differ, then the pattern repeats.
std::string Content(size_t length, int seed) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>(i * 17 + static_cast<size_t>(seed));
    }
    return bytes;
}

// Serves a small known tree from one temporary directory and gives the client another to save
// into, so that a saved file can be compared with its source.
class HttpClientNginxTest : public HttpClientTest {
protected:
    void SetUp() override {
        HttpClientTest::SetUp();
        // The tree is written before nginx starts, so the first request already finds its files.
        testing_support::WriteTree(m_site.Path(), m_files);
        std::string error;
        ASSERT_TRUE(m_nginx.Start(m_site.Path(), error)) << error;
    }

    CTempDir m_site;
    CTempDir m_cache;
    // The sizes pick the cases: 3 bytes is less than a word, 300 bytes reach 44 past the scrambled
    // head, and 3 << 20 is a body of 3 MiB.
    const std::map<std::string, std::string> m_files = {
        {"res/tiny.dat", "abc"}, {"res/head.dat", Content(300, 1)}, {"res/big.bin", Content(3 << 20, 2)}};
    // Declared last and so destroyed first, before the directory it serves.
    integration::CNginxServer m_nginx;
};

TEST_F(HttpClientNginxTest, SavesGoodBodiesIntoNewDirectoriesThroughTheRequestsEncoder) {
    // None of these directories exists at the start, so the writer has to make up to three levels
    // for one file; d/e goes below the d that head.dat also needs.
    const std::string tiny = m_cache / "a/b/c/tiny.dat";
    const std::string head = m_cache / "d/head.dat";
    const std::string big = m_cache / "d/e/big.bin";
    const std::string plain = m_cache / "f/plain.dat";
    // The resource cache's encoding on three of them; the client itself knows no file format.
    const auto scrambled = [](std::unique_ptr<CCurlHttpRequest> request) {
        // The encoder belongs to the single request, so encoded and plain saves can be mixed in
        // one queue.
        request->encodeForFile = &prepare::ScrambleFileHead;
        return request;
    };
    // The request types count from 1 in the order of adding, which lets the loop below check the
    // order of callbacks as index + 1.
    Add(scrambled(Get(m_nginx.Url("res/tiny.dat"), 1, tiny)));
    Add(scrambled(Get(m_nginx.Url("res/head.dat"), 2, head)));
    Add(scrambled(Get(m_nginx.Url("res/big.bin"), 3, big)));
    Add(Get(m_nginx.Url("res/head.dat"), 4));         // not saved
    Add(Get(m_nginx.Url("res/head.dat"), 5, plain));  // saved without an encoder
    ASSERT_TRUE(DispatchUntil(5));

    const std::vector<Answer> answers = m_collector.Answers();
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE("answer " + std::to_string(i));
        EXPECT_EQ(answers[i].requestType, static_cast<int>(i + 1));  // callbacks in the order of requests
        EXPECT_TRUE(answers[i].ok) << answers[i].errorText;
        EXPECT_EQ(answers[i].status, 200);
        EXPECT_FALSE(answers[i].fileExistedAtCallback) << "the callback must come before the writer";
    }
    EXPECT_EQ(answers[0].body, "abc");
    // The bodies must be plain although an encoder was set: it changes what goes to disk, not what
    // the callback receives. Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes
    // of binary data.
    EXPECT_TRUE(answers[1].body == m_files.at("res/head.dat"));
    EXPECT_TRUE(answers[2].body == m_files.at("res/big.bin"));
    EXPECT_TRUE(answers[4].body == m_files.at("res/head.dat"));

    ASSERT_TRUE(WaitForFile(tiny) && WaitForFile(head) && WaitForFile(big) && WaitForFile(plain));
    m_client->Stop();
    // Shorter than a word: stored as it came. 300 bytes: the first 256 scrambled, the rest plain.
    EXPECT_EQ(testing_support::ReadFile(tiny), "abc");
    std::string expected = m_files.at("res/head.dat");
    prepare::ScrambleHead(reinterpret_cast<uint8_t*>(expected.data()), 256);
    EXPECT_EQ(testing_support::ReadFile(head), expected);
    // The expected value above comes from ScrambleHead itself; this compares the last 44 bytes
    // with the source directly, so it holds whatever that function did.
    EXPECT_EQ(testing_support::ReadFile(head).substr(256), m_files.at("res/head.dat").substr(256));
    EXPECT_EQ(testing_support::ReadFile(plain), m_files.at("res/head.dat"));
    // A cached file's checksum is the one of the plain file on the server.
    const prepare::SuffixList suffixes("dat,bin");
    // The flag is true for the scrambled copy in the cache and false for the plain file on the
    // server; both must give the same checksum.
    EXPECT_EQ(prepare::FileChecksum(big, true, suffixes),
              prepare::FileChecksum(m_site / "res/big.bin", false, suffixes));
}

TEST_F(HttpClientNginxTest, NotFoundIsABadAnswerAndNothingIsWritten) {
    const std::string missing = m_cache / "x/missing.dat";
    const std::string present = m_cache / "x/tiny.dat";
    Add(Get(m_nginx.Url("res/missing.dat"), 1, missing));
    Add(Get(m_nginx.Url("res/tiny.dat"), 2, present));
    ASSERT_TRUE(DispatchUntil(2));
    // Index 0 is the missing file, because answers are dispatched in the order of the requests.
    const Answer notFound = m_collector.Answers()[0];
    EXPECT_FALSE(notFound.ok);
    EXPECT_EQ(notFound.status, 404);
    // A bad answer still carries the body that the server sent.
    EXPECT_THAT(notFound.body, testing::HasSubstr("404 Not Found"));  // nginx's own page
    EXPECT_FALSE(notFound.errorText.empty());
    // The writer takes the answers of one dispatch in order: once the good file is there, the bad one
    // would have been written already.
    ASSERT_TRUE(WaitForFile(present));
    EXPECT_FALSE(kolib::file::FileExists(missing));
}

TEST_F(HttpClientNginxTest, AFileThatCannotBeCreatedIsDroppedAndTheWriterGoesOn) {
    testing_support::WriteFile(m_cache / "plain-file", "x");
    // plain-file is a regular file, so no directory can be made below it and creating this path
    // must fail.
    const std::string impossible = m_cache / "plain-file/sub/tiny.dat";
    const std::string possible = m_cache / "ok/tiny.dat";
    // The impossible file is queued first, so the appearance of the second one proves that the
    // writer got past the failure.
    Add(Get(m_nginx.Url("res/tiny.dat"), 1, impossible));
    Add(Get(m_nginx.Url("res/tiny.dat"), 2, possible));
    // Both callbacks are still due: a failure to write comes after the answer and cannot hold it
    // back.
    ASSERT_TRUE(DispatchUntil(2));
    ASSERT_TRUE(WaitForFile(possible));
    EXPECT_EQ(testing_support::ReadFile(possible), "abc");
    EXPECT_EQ(testing_support::ReadFile(m_cache / "plain-file"), "x");
    EXPECT_FALSE(kolib::file::FileExists(impossible));
}

TEST_F(HttpClientNginxTest, ElevenRequestsAllArrive) {
    // Eleven is one more than the ten transfers the client runs together, so the last request
    // needs a second batch.
    for (int i = 0; i < 11; ++i) {
        Add(Get(m_nginx.Url("res/tiny.dat"), i));
    }
    ASSERT_TRUE(DispatchUntil(11));
    for (const Answer& answer : m_collector.Answers()) {
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.body, "abc");
    }
}

// Adds a scripted server whose routes each misbehave in one fixed way; tests choose the fault by
// the URL they fetch.
class HttpClientFaultTest : public HttpClientTest {
protected:
    void SetUp() override {
        HttpClientTest::SetUp();
        // Answers with the method, a space and the request body, so a GET without a body comes
        // back as "GET " with the trailing space.
        m_server.Route("echo", [](const RecordedRequest& request, CServerConnection& connection) {
            connection.Send(
                integration::CScriptedServer::Answer(200, "OK", request.method + " " + request.body));
        });
        m_server.Route("404", [](const RecordedRequest&, CServerConnection& connection) {
            connection.Send(integration::CScriptedServer::Answer(404, "Not Found", "not here!"));
        });
        // Promises 1000 bytes, sends 500 and closes, so the client holds a 200 status and half a
        // body when the connection ends.
        m_server.Route("cut", [](const RecordedRequest&, CServerConnection& connection) {
            connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'c'));
            connection.Close();
        });
        m_server.Route("slow", [](const RecordedRequest&, CServerConnection& connection) {
            connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
            // Ten bytes every 20 ms would need over half an hour for the promised million; the
            // loop ends when Send reports that it can no longer send.
            while (connection.Send(std::string(10, 's'))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            connection.Close();
        });
        // Accepts the request and never sends a byte. Stopping is polled so that the handler ends
        // when the server shuts down.
        m_server.Route("silent", [](const RecordedRequest&, CServerConnection& connection) {
            while (!connection.Stopping()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        // 3000 bytes over about three seconds: slow, but never standing still.
        m_server.Route("trickle", [](const RecordedRequest&, CServerConnection& connection) {
            connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n");
            // The whole transfer outlasts the two-second stall limit that a test sets, but the
            // pause between two pieces is just 100 ms.
            for (int i = 0; i < 30 && connection.Send(std::string(100, 't')); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        // The target is built when the request arrives, after Start, not when the route is
        // registered.
        m_server.Route("to-http", [this](const RecordedRequest&, CServerConnection& connection) {
            connection.Send(integration::CScriptedServer::Answer(
                302, "Found", "", "Location: " + m_server.Url("echo") + "\r\n"));
        });
        // The target names this server's own port, where something does listen, so a refusal
        // cannot be put down to a dead address.
        m_server.Route("to-ftp", [this](const RecordedRequest&, CServerConnection& connection) {
            connection.Send(integration::CScriptedServer::Answer(
                302, "Found", "",
                "Location: ftp://127.0.0.1:" + std::to_string(m_server.Port()) + "/echo\r\n"));
        });
        // Were this followed, the answer would hold the contents of a local file instead of the
        // 302 and its empty body.
        m_server.Route("to-file", [](const RecordedRequest&, CServerConnection& connection) {
            connection.Send(
                integration::CScriptedServer::Answer(302, "Found", "", "Location: file:///etc/hostname\r\n"));
        });
        ASSERT_TRUE(m_server.Start());
    }

    integration::CScriptedServer m_server;
};

TEST_F(HttpClientFaultTest, FaultsGiveBadAnswersWithTheirStatusAndText) {
    struct Case {
        const char* label;
        std::string url;
        // An int, not the enum, so that the table can hold 7, which is no known method; it is cast
        // when the request is built.
        int method;
        bool ok;
        // Zero stands for no HTTP response at all, as when the connection or the request itself
        // fails.
        int status;
        std::string body;
    };
    // Installed before the cases run, because the line checked at the end is logged during the
    // last of them.
    testing_support::CScopedLogCapture log;
    const Case cases[] = {
        {"404 with a body", m_server.Url("404"), http::kHttpGet, false, 404, "not here!"},
        {"body cut short", m_server.Url("cut"), http::kHttpGet, false, 200, std::string(500, 'c')},
        {"redirect to http is followed", m_server.Url("to-http"), http::kHttpGet, true, 200, "GET "},
        {"redirect to ftp is refused", m_server.Url("to-ftp"), http::kHttpGet, false, 302, ""},
        {"redirect to file is refused", m_server.Url("to-file"), http::kHttpGet, false, 302, ""},
        {"first address not http", "file:///etc/hostname", http::kHttpGet, false, 0, ""},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(integration::FreeLoopbackPort()) + "/",
         http::kHttpGet, false, 0, ""},
        {"unknown method", m_server.Url("echo"), 7, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CTempDir cache;
        auto request = Get(c.url, 0, cache / "saved");
        request->method = static_cast<http::HttpMethod>(c.method);
        // The collector keeps the answers of earlier cases, so each case waits for one more than
        // it found. With one request open at a time, the last answer is its own.
        const size_t before = m_collector.Count();
        Add(std::move(request));
        ASSERT_TRUE(DispatchUntil(before + 1));
        const Answer answer = m_collector.Answers().back();
        EXPECT_EQ(answer.ok, c.ok);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        // The error text must be empty exactly when the answer is good.
        EXPECT_EQ(answer.errorText.empty(), c.ok) << answer.errorText;
        if (!c.ok) {
            EXPECT_FALSE(kolib::file::FileExists(cache / "saved"));
        }
    }
    // Contains compares the whole line, so the unusual spelling is part of the expectation and
    // must match the client's message letter for letter.
    EXPECT_THAT(log.Lines(),
                testing::Contains("3 CCurlHttpClient: unkown request type, only GET and POSt are supported"));
    // The unknown method never reached the server; the fetches that did were GETs.
    for (const RecordedRequest& request : m_server.Requests()) {
        EXPECT_EQ(request.method, "GET") << request.path;
    }
}

TEST_F(HttpClientFaultTest, GetCarriesKeepAliveAfterItsOwnLinesAndPostSendsItsBody) {
    // The "echo" route also answers paths below it, which gives the two requests different paths
    // with the same handler.
    auto post = Get(m_server.Url("echo/post"), 1);
    post->method = http::kHttpPost;
    post->headerLines = {"X-Post: yes"};
    const std::string form = "a=1&b=two";
    post->postData.assign(form.begin(), form.end());
    Add(std::move(post));
    // Waiting here finishes the POST before the GET is queued, so the two cannot share a batch.
    ASSERT_TRUE(DispatchUntil(1));
    // The next GET may run on the handle the POST used: it must be a plain GET again.
    auto get = Get(m_server.Url("echo/get"), 2);
    get->headerLines = {"X-One: 1", "X-Two: 2"};
    Add(std::move(get));
    ASSERT_TRUE(DispatchUntil(2));

    const std::vector<Answer> answers = m_collector.Answers();
    EXPECT_EQ(answers[0].body, "POST a=1&b=two");
    // An empty body after the method shows that neither the POST method nor its form data carried
    // over.
    EXPECT_EQ(answers[1].body, "GET ");
    const std::vector<RecordedRequest> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_THAT(requests[0].headerLines, testing::Contains("X-Post: yes"));
    // The client adds this line to a GET but not to a POST.
    EXPECT_THAT(requests[0].headerLines, testing::Not(testing::Contains("Connect: keep-alive")));
    std::vector<std::string> own;
    for (const std::string& line : requests[1].headerLines) {
        // rfind with position 0 tests for a prefix. The filter drops lines such as Host that the
        // HTTP library adds itself, so ElementsAre can check the exact order of the rest.
        if (line.rfind("X-", 0) == 0 || line.rfind("Connect:", 0) == 0) {
            own.push_back(line);
        }
    }
    EXPECT_THAT(own, ElementsAre("X-One: 1", "X-Two: 2", "Connect: keep-alive"));
}

TEST_F(HttpClientFaultTest, TenRunTogetherAndTheEleventhStartsAfterTheWholeBatch) {
    // The gate holds each answer until ten requests are in flight, so a client that ran fewer than ten at
    // a time would never get past it. The eleventh is answered at once. A first request, held until all
    // eleven are queued, keeps the worker busy so that it finds the eleven together.
    std::mutex mutex;
    // One condition variable serves two conditions, the release of the held request and the tenth
    // arrival, so it is signalled with notify_all.
    std::condition_variable changed;
    bool released = false;
    int inFlight = 0;
    int maxInFlight = 0;
    int completed = 0;
    // Stays -1 if the eleventh request never arrives, which then fails the check for 10.
    int completedWhenEleventhArrived = -1;
    // Declared after the variables its handlers capture by reference, so it is destroyed before
    // them.
    integration::CScriptedServer gate;
    gate.Route("hold", [&](const RecordedRequest& request, CServerConnection& connection) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, kPatience, [&] { return released || connection.Stopping(); });
        lock.unlock();
        connection.Send(integration::CScriptedServer::Answer(200, "OK", request.path));
    });
    gate.Route("gate/", [&](const RecordedRequest& request, CServerConnection& connection) {
        std::unique_lock<std::mutex> lock(mutex);
        // Paths count from 0, so /gate/10 is the eleventh request. It notes how many of the ten
        // had been counted as done and does not wait.
        if (request.path == "/gate/10") {
            completedWhenEleventhArrived = completed;
        } else {
            ++inFlight;
            maxInFlight = std::max(maxInFlight, inFlight);
            changed.notify_all();
            // Waits on the maximum, not on inFlight: the first handler to leave lowers inFlight to
            // 9, and the others, waking later, would then wait on a condition that is no longer
            // true.
            changed.wait_for(lock, kPatience, [&] { return maxInFlight >= 10 || connection.Stopping(); });
            --inFlight;
        }
        // Counted before the answer goes out, so the client cannot start the next one before the count.
        ++completed;
        // Released before sending, so that one slow send does not hold up the other handlers.
        lock.unlock();
        connection.Send(integration::CScriptedServer::Answer(200, "OK", request.path));
    });
    ASSERT_TRUE(gate.Start());
    Add(Get(gate.Url("hold"), 100));
    // Makes sure the worker is already busy with the held request; otherwise it could take that
    // one and some of the eleven into the same batch.
    ASSERT_TRUE(gate.WaitForRequests(1, kPatience));
    for (int i = 0; i < 11; ++i) {
        Add(Get(gate.Url("gate/" + std::to_string(i)), i));
    }
    {
        // Set under the mutex, so the change cannot slip between the handler's check and its wait.
        std::lock_guard<std::mutex> guard(mutex);
        released = true;
    }
    changed.notify_all();
    // Twelve is the held request plus the eleven. The result is kept so that the server is stopped
    // before the assertion can leave the test.
    const bool all = DispatchUntil(12);
    gate.Stop();
    ASSERT_TRUE(all) << "in flight at most " << maxInFlight << ", answers " << m_collector.Count();
    EXPECT_EQ(maxInFlight, 10);
    // The eleventh is not counted in inFlight, so maxInFlight cannot show it running beside the
    // ten; this count can, as it would have found fewer than 10 done.
    EXPECT_EQ(completedWhenEleventhArrived, 10);
    const std::vector<Answer> answers = m_collector.Answers();
    EXPECT_EQ(answers[0].body, "/hold");
    for (int i = 0; i < 11; ++i) {
        // Shifted by one because answer 0 belongs to the held request.
        EXPECT_TRUE(answers[static_cast<size_t>(i) + 1].ok);
        EXPECT_EQ(answers[static_cast<size_t>(i) + 1].body, "/gate/" + std::to_string(i));
    }
}

TEST_F(HttpClientFaultTest, DeliveryOnTheWorkerNeedsNoDispatch) {
    auto request = Get(m_server.Url("echo"), 1);
    request->deliverOnWorker = true;
    Add(std::move(request));
    // DispatchCompleted is not called in this test, so the answer can come from the client's own
    // thread alone.
    ASSERT_TRUE(m_collector.WaitFor(1));
    const Answer answer = m_collector.Answers()[0];
    EXPECT_TRUE(answer.ok);
    EXPECT_NE(answer.thread, std::this_thread::get_id());
}

TEST_F(HttpClientFaultTest, StopWhileIdleDiscardsUndispatchedAnswersAndRefusesNewRequests) {
    Add(Get(m_server.Url("echo"), 1));
    // Shows that the request reached the server, not that its answer has come back, hence the
    // pause that follows.
    ASSERT_TRUE(m_server.WaitForRequests(1, kPatience));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the answer reach the queue
    m_client->Stop();
    // Dispatching after Stop is allowed and must deliver nothing.
    m_client->DispatchCompleted();
    EXPECT_EQ(m_collector.Count(), 0u);

    auto late = Get(m_server.Url("echo"), 2);
    // std::move is just a cast: AddRequest must leave the pointer alone when it refuses, so that
    // `late` still owns the request afterwards.
    EXPECT_NE(m_client->AddRequest(std::move(late)), 0);
    ASSERT_NE(late, nullptr) << "a refused request stays with the caller";
    EXPECT_EQ(late->requestType, 2);
    // Stopping is final; a stopped client cannot be started again.
    EXPECT_FALSE(m_client->Start());
}

TEST_F(HttpClientFaultTest, StopAbandonsARunningTransfer) {
    CTempDir cache;
    Add(Get(m_server.Url("slow"), 1, cache / "slow.dat"));
    // Once the server has the request the transfer is running, and at this route's pace it cannot
    // finish by itself during the test.
    ASSERT_TRUE(m_server.WaitForRequests(1, kPatience));
    m_client->Stop();
    m_client->DispatchCompleted();
    EXPECT_EQ(m_collector.Count(), 0u);
    EXPECT_FALSE(kolib::file::FileExists(cache / "slow.dat"));
    m_client.reset();  // releases the handles; must not touch the abandoned transfer again
}

TEST_F(HttpClientFaultTest, OnlyATransferThatStandsStillIsCut) {
    // The stall limit is shortened to two seconds; a transfer that takes three but keeps moving
    // finishes, one whose server never answers fails with the reason.
    m_client->SetStallTimeoutSeconds(2);
    Add(Get(m_server.Url("trickle"), 1));
    Add(Get(m_server.Url("silent"), 2));
    ASSERT_TRUE(DispatchUntil(2));
    for (const Answer& answer : m_collector.Answers()) {
        SCOPED_TRACE(answer.requestType);
        // Told apart by request type, so the check does not depend on which answer comes first.
        if (answer.requestType == 1) {
            EXPECT_TRUE(answer.ok) << answer.errorText;
            EXPECT_EQ(answer.body, std::string(3000, 't'));
        } else {
            EXPECT_FALSE(answer.ok);
            // No status line ever arrived, so there is no status to report, unlike the body cut
            // short, which keeps its 200.
            EXPECT_EQ(answer.status, 0);
            EXPECT_THAT(answer.errorText, testing::HasSubstr("too slow"));
        }
    }
}

}  // namespace
