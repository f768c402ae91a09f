// The Flash control under a real display: Ruffle in a web view playing the probe movies (built from
// tests/e2e/movies), calls both ways, fscommands, a socket to the real file service and HTTP to nginx.
#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Tick.h"
#include "embed/FlashEvents.h"
#include "embed/GameFrameCipher.h"
#include "embed/ui/ShockwaveFlash.h"
#include "http/CurlHttpClient.h"
#include "platform/flash/MovieHandOver.h"
#include "platform/flash/ui/FlashServices.h"
#include "platform/flash/ui/ReachGate.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/TopWindow.h"
#include "prepare/FileChecksum.h"
#include "prepare/FileService.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/SessionProtocol.h"
#include "prepare/SuffixList.h"
#include "support/NginxServer.h"
#include "support/ProbeWindow.h"
#include "support/ScopedLogCapture.h"
#include "support/TestSupport.h"

namespace {

using display_test::CProbeWindow;
using display_test::kFlashId;
using platform::ui::Rect;
using testing_support::CTempDir;

std::string Movie(const char* name) {
    return testing_support::ReadFile(std::string(PROBE_MOVIE_DIR) + "/" + name);
}

std::string Report(const std::string& id, const std::string& what, const std::string& values) {
    return "<invoke name=\"JsCallClient\" returntype=\"xml\"><arguments><string>" + id + "</string><string>" +
           what + "</string>" + values + "</arguments></invoke>";
}

void Screenshot(const std::string& name) {
    std::filesystem::create_directories(E2E_OUTPUT_DIR);
    const std::string command =
        "import -window root " + std::string(E2E_OUTPUT_DIR) + "/" + name + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

class FlashControl : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.CreateWindow({Rect{100, 100, 320, 240}, "flash probe"}));
        window.Show();
        ASSERT_TRUE(flash.Create("", true, Rect{0, 0, 320, 240}, &window, kFlashId));
    }
    bool Load(const char* name) {
        const std::string movie = Movie(name);
        return embed::LoadMovieFromMemory(&flash, reinterpret_cast<const uint8_t*>(movie.data()),
                                          static_cast<uint32_t>(movie.size()));
    }
    platform::flash::FlashServices services;
    CProbeWindow window;
    embed::CShockwaveFlash flash{services};
};

TEST_F(FlashControl, CarriesCallsAndCommandsBothWaysInOrder) {
    ASSERT_TRUE(Load("probe_a.swf"));
    // Made before the movie has registered its callbacks: these wait and arrive in order.
    flash.CallFunction(
        "<invoke name=\"_InitGameParams\"><arguments><string>a=1&b=2&c=<x>\"q\"</string>"
        "</arguments></invoke>");
    flash.CallFunction(
        "<invoke name=\"ClientCallJs\"><arguments><string>echo</string><string>7</string>"
        "<string></string><string>\xc3\xbc & 'z'</string></arguments></invoke>");

    const std::string hello = window.WaitFor("<string>hello</string>");
    EXPECT_EQ(hello,
              Report("A", "hello",
                     "<string>a&amp;b&lt;c&gt;&quot;&apos;</string><number>1.5</number><true/><null/>"
                     "<array><property id=\"0\"><number>1</number></property><property id=\"1\"><string>x"
                     "</string></property></array><object><property id=\"k\"><string>v</string></property>"
                     "</object><string>\xc3\xbcn\xc3\xaf</string>"));
    ASSERT_FALSE(window.WaitFor("<string>echo</string>").empty()) << "calls seen: " << window.calls.size();
    EXPECT_EQ(window.WaitFor("<string>params</string>"),
              Report("A", "params", "<string>a=1&amp;b=2&amp;c=&lt;x&gt;&quot;q&quot;</string>"));
    EXPECT_EQ(
        window.WaitFor("<string>echo</string>"),
        Report("A", "echo",
               "<string>echo</string><string>7</string><string></string><string>\xc3\xbc &amp; &apos;z&apos;"
               "</string>"));
    // The movie's order: hello, its fscommand, then (a second later) ready, params, echo.
    std::vector<std::string> order;
    for (const std::string& call : window.calls) {
        for (const char* mark : {"<string>hello<", "fscommand probe x&y A", "<string>ready<",
                                 "<string>params<", "<string>echo<"}) {
            if (call.find(mark) != std::string::npos) {
                order.push_back(mark);
            }
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"<string>hello<", "fscommand probe x&y A", "<string>ready<",
                                               "<string>params<", "<string>echo<"}));
    Screenshot("flash_probe_a.png");

    // The movie has the keyboard without a click.
    // (No window manager here gives the window the focus: the pointer over it does.)
    ASSERT_EQ(std::system("xdotool mousemove 200 200 sleep 0.2 key a"), 0);
    EXPECT_EQ(window.WaitFor("<string>key</string>"), Report("A", "key", "<number>65</number>"));

    EXPECT_TRUE(flash.IsPlaying());
    flash.Stop();
    EXPECT_FALSE(flash.IsPlaying());
    flash.Play();
    EXPECT_TRUE(flash.IsPlaying());
}

TEST_F(FlashControl, ASecondMovieReplacesTheFirst) {
    ASSERT_TRUE(Load("probe_a.swf"));
    ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());
    window.calls.clear();
    // The second movie is too large to travel with the load command: the page fetches it. (The player
    // reads a compressed movie up to the end of its compressed data; the padding behind it is not read.)
    std::string large = Movie("probe_b.swf");
    large.resize(platform::flash::MovieHandOver::kInlineMovieLimit + 1, '\0');
    ASSERT_TRUE(embed::LoadMovieFromMemory(&flash, reinterpret_cast<const uint8_t*>(large.data()),
                                           static_cast<uint32_t>(large.size())));
    ASSERT_FALSE(window.WaitFor("<string>B</string><string>ready</string>").empty());
    flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments><string>echo</string></arguments></invoke>");
    EXPECT_EQ(window.WaitFor("<string>echo</string>"), Report("B", "echo", "<string>echo</string>"));
    for (const std::string& call : window.calls) {
        EXPECT_EQ(call.find("<string>A</string>"), std::string::npos) << call;
    }
    Screenshot("flash_probe_b.png");
}

TEST_F(FlashControl, LoadsTheGameFrameFromItsEncipheredFile) {
    CTempDir dir;
    const char* key = "0123456789abcdef";
    const std::string movie = Movie("probe_b.swf");
    std::string enciphered(movie.size(), '\0');
    ASSERT_EQ(embed::EncryptGameFrame(reinterpret_cast<const uint8_t*>(movie.data()),
                                      static_cast<int64_t>(movie.size()), key,
                                      reinterpret_cast<uint8_t*>(enciphered.data())),
              static_cast<int64_t>(movie.size()));
    ASSERT_TRUE(testing_support::WriteFile(dir / "GameFrame.dat", enciphered));
    EXPECT_FALSE(embed::LoadGameFrame(&flash, dir / "missing.dat", key));
    ASSERT_TRUE(embed::LoadGameFrame(&flash, dir / "GameFrame.dat", key));
    EXPECT_FALSE(window.WaitFor("<string>B</string><string>hello</string>").empty());
}

// The numbers a movie's report carries, in order.
std::vector<double> Numbers(const std::string& report) {
    std::vector<double> numbers;
    const std::string open = "<number>";
    for (size_t at = report.find(open); at != std::string::npos; at = report.find(open, at + 1)) {
        numbers.push_back(std::atof(report.c_str() + at + open.size()));
    }
    return numbers;
}

// Pumps events until a log line holds `part`; answers whether one did within the time.
bool WaitForLog(const testing_support::CScopedLogCapture& log, const std::string& part, uint32_t timeoutMs) {
    const uint32_t start = kolib::GetTickMs();
    while (kolib::GetTickMs() - start < timeoutMs) {
        if (log.CountContaining(part) > 0) {
            return true;
        }
        CProbeWindow::RunEventsFor(5);
    }
    return false;
}

// A silent movie lets the sound output rest; a sound wakes it and plays in its time by the movie's clock,
// and the output rests again after it. The player pausing and playing its sound, while the output plays
// and while it rests, keeps the mixing going: a tone played after each plays in its time.
TEST_F(FlashControl, TheSoundOutputRestsWhileTheMovieIsSilent) {
    testing_support::CScopedLogCapture log;
    ASSERT_TRUE(Load("sound_probe.swf"));
    ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());
    // The web engine starts a page's sound once the user has acted on it.
    ASSERT_EQ(std::system("xdotool mousemove 200 200 sleep 0.2 click 1"), 0);
    const auto pauseAndPlay = [&] {
        flash.Stop();
        CProbeWindow::RunEventsThroughout(500);
        flash.Play();
    };
    const auto playTone = [&](const char* wakes) {
        window.calls.clear();
        flash.CallFunction(
            "<invoke name=\"ClientCallJs\"><arguments><string>tone</string></arguments></invoke>");
        const std::string ended = window.WaitFor("<string>ended</string>", 20000);
        ASSERT_FALSE(ended.empty()) << "the tone never ended; calls: " << window.calls.size();
        // "... <string>ended</string><number>ELAPSED</number><number>LENGTH</number>"
        const std::vector<double> figures = Numbers(ended);
        ASSERT_EQ(figures.size(), 2u) << ended;
        const double elapsed = figures[0];
        const double length = figures[1];
        EXPECT_EQ(length, 600);
        std::printf("tone of %.0f ms ended after %.0f ms\n", length, elapsed);
        // Neither mixed ahead of its time nor held up. Ruffle mixes two buffers of ~0.09 s ahead of what is
        // heard and reports the end when the tone is mixed; frames of 1/30 s come on top. A tone that waits
        // for the time the output rested (started at the player's own clock, which ran on meanwhile)
        // ends a whole rest late: the rests here are three seconds.
        EXPECT_GE(elapsed, length - 250);
        EXPECT_LE(elapsed, length + 1000);  // room for a loaded machine, well short of a rest
        EXPECT_TRUE(WaitForLog(
            log, std::string("sound output playing again (audio context running, ") + wakes, 5000));
    };

    pauseAndPlay();  // while the output plays
    ASSERT_TRUE(WaitForLog(
        log, "sound output resting: the movie is silent (audio context suspended, rests 1,", 20000));
    CProbeWindow::RunEventsThroughout(3000);
    playTone("rests 1, wakes 1)");
    ASSERT_TRUE(WaitForLog(log, "(audio context suspended, rests 2, wakes 1)", 20000));
    CProbeWindow::RunEventsThroughout(2500);
    pauseAndPlay();  // while it rests
    playTone("rests 2, wakes 2)");
    EXPECT_TRUE(WaitForLog(log, "(audio context suspended, rests 3, wakes 2)", 20000));
}

// How much of a screenshot is near the top colour of Ruffle's own page of explanations (a red to orange
// gradient, with links to its project), from 0 to 1.
double ShareOfRufflesOwnPage(const std::string& name) {
    const std::string command = "convert " + std::string(E2E_OUTPUT_DIR) + "/" + name +
                                " -fuzz 8% -fill black +opaque '#fd3a40' -fill white -opaque '#fd3a40' "
                                "-format '%[fx:mean]' info:";
    FILE* pipe = popen(command.c_str(), "r");
    char text[64] = {};
    const bool read = pipe != nullptr && fgets(text, sizeof text, pipe) != nullptr;
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return read ? std::atof(text) : -1;
}

// Ruffle gives up on a movie when its core panics (a bitmap whose pixels overflow its memory: see
// movies/panic_movie.py) or when it cannot read it (a compressed movie whose data is not compressed): each
// time the control tells its window once, with the cause, and Ruffle's own page never shows.
TEST(FlashControlGivingUp, IsToldOnceWithItsCauseAndShowsNoPageOfItsOwn) {
    struct Case {
        const char* name;
        std::string movie;
        const char* cause;
    };
    const Case cases[] = {
        {"panic", Movie("panic_probe.swf"), "panicked at"},
        {"unreadable", std::string("CWS\x0a\x00\x10\x00\x00", 8) + std::string(200, '\x5a'), "Error"},
    };
    platform::flash::FlashServices services;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::CScopedLogCapture log;
        CProbeWindow window;
        ASSERT_TRUE(window.CreateWindow({Rect{100, 100, 320, 240}, "flash probe"}));
        window.Show();
        embed::CShockwaveFlash flash{services};
        ASSERT_TRUE(flash.Create("", true, Rect{0, 0, 320, 240}, &window, kFlashId));
        ASSERT_TRUE(embed::LoadMovieFromMemory(&flash, reinterpret_cast<const uint8_t*>(c.movie.data()),
                                               static_cast<uint32_t>(c.movie.size())));
        for (const uint32_t start = kolib::GetTickMs();
             window.crashes.empty() && kolib::GetTickMs() - start < 30000;) {
            CProbeWindow::RunEventsFor(5);
        }
        ASSERT_EQ(window.crashes.size(), 1u);
        EXPECT_NE(window.crashes[0].find("the player gave up on the movie: "), std::string::npos)
            << window.crashes[0];
        EXPECT_NE(window.crashes[0].find(c.cause), std::string::npos) << window.crashes[0];
        EXPECT_TRUE(flash.Control().HasCrashed());
        EXPECT_EQ(log.CountContaining("flash control 170: the player stopped: the player gave up"), 1);
        CProbeWindow::RunEventsThroughout(1500);
        EXPECT_EQ(window.crashes.size(), 1u);
        const std::string shot = std::string("flash_gave_up_") + c.name + ".png";
        Screenshot(shot);
        EXPECT_EQ(ShareOfRufflesOwnPage(shot), 0.0);
    }
}

// A hidden control's movie runs on undrawn, as in the Flash player: its calls are answered and its sound
// plays (the output wakes for a tone). Muted, it still runs and its tone ends in time, but nothing is heard
// (the output stays at rest); its sound comes back with the mute lifted.
TEST_F(FlashControl, AHiddenMovieRunsOnAndSoundsUnlessMuted) {
    testing_support::CScopedLogCapture log;
    ASSERT_TRUE(Load("sound_probe.swf"));
    ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());
    ASSERT_EQ(std::system("xdotool mousemove 200 200 sleep 0.2 click 1"), 0);
    ASSERT_TRUE(WaitForLog(log, "sound output resting: the movie is silent", 20000));
    window.Hide();
    ASSERT_TRUE(WaitForLog(log, "flash control 170: page hidden: the movie runs undrawn", 10000));
    const auto toneEnds = [&] {
        window.calls.clear();
        flash.CallFunction(
            "<invoke name=\"ClientCallJs\"><arguments><string>tone</string></arguments></invoke>");
        return !window.WaitFor("<string>ended</string>", 20000).empty();
    };
    EXPECT_TRUE(toneEnds());
    EXPECT_TRUE(WaitForLog(log, "sound output playing again", 5000));
    ASSERT_TRUE(WaitForLog(log, "(audio context suspended, rests 2,", 20000));

    flash.Control().SetMuted(true);
    EXPECT_TRUE(toneEnds());
    CProbeWindow::RunEventsThroughout(1500);
    EXPECT_EQ(log.CountContaining("sound output playing again"), 1);

    flash.Control().SetMuted(false);
    EXPECT_TRUE(toneEnds());
    EXPECT_TRUE(WaitForLog(log, "(audio context running, rests 2, wakes 2)", 5000));
    window.Show();
    EXPECT_TRUE(WaitForLog(log, "flash control 170: page shown again", 10000));
}

TEST(FlashControlAlone, RefusesWhatIsNotAMovieStream) {
    platform::flash::FlashServices services;
    embed::CShockwaveFlash flash(services);
    const uint8_t bytes[] = {'F', 'W', 'S', 10};
    EXPECT_FALSE(embed::LoadMovieFromMemory(&flash, bytes, sizeof bytes));  // never created

    struct Truncated : platform::flash::IMovieStream {
        platform::flash::StreamResult Read(void* buffer, uint32_t count, uint32_t* read) override {
            const uint8_t header[] = {'f', 'U', 'f', 'U', 100, 0, 0, 0, 'F', 'W', 'S'};
            const uint32_t n = std::min<uint32_t>(count, sizeof header - position);
            std::memcpy(buffer, header + position, n);
            position += n;
            *read = n;
            return n == 0 ? platform::flash::StreamResult::kFalse : platform::flash::StreamResult::kOk;
        }
        uint32_t position = 0;
    } truncated;
    CProbeWindow window;
    ASSERT_TRUE(window.CreateWindow({Rect{0, 0, 100, 100}, "x"}));
    ASSERT_TRUE(flash.Create("", true, Rect{0, 0, 100, 100}, &window, kFlashId));
    EXPECT_FALSE(flash.Control().LoadMovie(truncated));
}

std::string Le32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

std::string Hex(const std::string& bytes) {
    std::string hex;
    for (const unsigned char c : bytes) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// The file service with one resource in its dictionary, downloading from nginx.
class CFileServiceSite {
public:
    static constexpr const char* kName = "res/a.txt";
    static constexpr const char* kContent = "resource bytes for the movie";

    // False (with the reason in `error`) when a part could not start.
    bool Start(std::string& error) {
        testing_support::WriteTree(m_site.Path(), {{kName, kContent}, {"hello.txt", "hello from nginx"}});
        if (!m_nginx.Start(m_site.Path(), error)) {
            return false;
        }
        const std::string content = kContent;
        std::vector<uint8_t> dictionary;
        prepare::AppendDictionaryRecord(
            dictionary, kName,
            prepare::BufferChecksum(kName, reinterpret_cast<const uint8_t*>(content.data()), content.size(),
                                    m_suffixes));
        if (!testing_support::WriteFile(m_cache / "hashdict.txt",
                                        std::string(dictionary.begin(), dictionary.end())) ||
            !m_dictionary.Load(m_cache / "hashdict.txt")) {
            error = "dictionary";
            return false;
        }
        m_http = http::CCurlHttpClient::Create();
        if (!m_http || !m_http->Start()) {
            error = "HTTP client";
            return false;
        }
        // The client's cache directory exists before its file service starts: files are kept there.
        std::filesystem::create_directories(m_cache / "files");
        m_port =
            m_files.Start(integration::FreeLoopbackPort(), m_cache / "files", m_nginx.Url(""), m_http.get());
        return m_port > 0;
    }
    int Port() const { return m_port; }
    integration::CNginxServer& Nginx() { return m_nginx; }

    // A get-file request for the resource (echo words 1, 2, 3; tag "t"), as a game movie sends it; the
    // first of a connection opens with the handshake.
    static std::string Request(bool handshake) {
        const std::string name = kName;
        const std::string body = std::string("\x02", 1) + Le32(1) + Le32(2) + Le32(3) +
                                 std::string("\x01\x00t\x00", 4) + static_cast<char>(name.size()) +
                                 std::string(1, '\0') + name + std::string(1, '\0');
        return (handshake ? std::string(prepare::kHandshakeToken) : std::string()) + Le32(0xCCEECCFFu) +
               Le32(static_cast<uint32_t>(body.size())) + body;
    }
    // The size of the answer to Request: the handshake's answer ("KQFS") and the frame with the file.
    static size_t AnswerSize(bool handshake) {
        return (handshake ? 4 : 0) + 8 + 1 + 12 + 4 + 1 + 4 + std::string(kContent).size();
    }

private:
    CTempDir m_site;
    CTempDir m_cache;
    integration::CNginxServer m_nginx;
    // The file service goes first: its data thread reads the others.
    const prepare::SuffixList m_suffixes{"txt"};
    prepare::ResourceDictionary m_dictionary;
    std::unique_ptr<http::CCurlHttpClient> m_http;
    prepare::FileService m_files{m_dictionary, m_suffixes};
    int m_port = 0;
};

TEST_F(FlashControl, ReachesTheFileServiceThroughASocketAndTheWebThroughHttp) {
    CFileServiceSite site;
    std::string error;
    ASSERT_TRUE(site.Start(error)) << error;
    flash.Control().AllowSocketPort(site.Port());

    ASSERT_TRUE(Load("probe_a.swf"));
    ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());

    flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments><string>socket</string><string>" +
                       std::to_string(site.Port()) + "</string><string>" +
                       Hex(CFileServiceSite::Request(true)) + "</string><string>" +
                       std::to_string(CFileServiceSite::AnswerSize(true)) + "</string></arguments></invoke>");
    const std::string answer = window.WaitFor("<string>socket");
    EXPECT_NE(answer.find("<string>socket</string><string>4b514653"), std::string::npos) << answer;  // "KQFS"
    EXPECT_NE(answer.find(Hex(CFileServiceSite::kContent) + "</string>"), std::string::npos) << answer;

    // A port the host did not allow is not reached.
    flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments><string>socket</string><string>" +
                       std::to_string(site.Nginx().Port()) +
                       "</string><string>00</string><string>1</string></arguments>"
                       "</invoke>");
    // The movie must see its connect fail; "socket-closed" would mean a connection was made and ended.
    const std::string refused = window.WaitFor("socket-", 10000);
    EXPECT_NE(refused.find("socket-error"), std::string::npos) << refused;

    services.Gate().AddOperatorAddress(site.Nginx().Url("game"));
    flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments><string>http</string><string>" +
                       site.Nginx().Url("hello.txt") + "</string></arguments></invoke>");
    EXPECT_EQ(window.WaitFor("<string>http"), Report("A", "http", "<string>hello from nginx</string>"));
}

// Sends `count` bytes of the probe movie's pattern (FlashProbe.patternByte) to the first connection on a
// loopback port, in writes of changing sizes with short pauses between them, so that they reach the movie
// in many messages while it reads.
class CPatternServer {
public:
    explicit CPatternServer(size_t count) {
        m_listener = integration::ListenOnLoopback(1, m_port);
        if (m_listener >= 0) {
            m_thread = std::thread([this, count] { Serve(count); });
        }
    }
    ~CPatternServer() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        close(m_listener);
    }
    int Port() const { return m_port; }

private:
    void Serve(size_t count) {
        pollfd waiting{m_listener, POLLIN, 0};
        while (!m_stop && poll(&waiting, 1, 100) <= 0) {
        }
        if (m_stop) {
            return;
        }
        const int connection = accept(m_listener, nullptr, nullptr);
        std::string bytes(count, '\0');
        for (size_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<char>((i * 131 + (i >> 11)) & 0xff);
        }
        const size_t writes[] = {70000, 3, 1 << 20, 9000, 250000, 1};
        size_t sent = 0;
        for (size_t w = 0; sent < count && !m_stop; ++w) {
            const size_t piece = std::min(writes[w % std::size(writes)], count - sent);
            const ssize_t put = send(connection, bytes.data() + sent, piece, MSG_NOSIGNAL);
            if (put <= 0) {
                break;
            }
            sent += static_cast<size_t>(put);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        while (!m_stop) {  // the movie reads on after the last write: the connection stays
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(connection);
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A movie that reads its socket in pieces of every size, while more bytes arrive behind what it left in
// the player's queue, gets every byte once and in order (the player copies a read out of its queue in at
// most two blocks, one on each side of the point where the queue wraps around).
TEST_F(FlashControl, SocketBytesReachTheMovieWholeAndInOrder) {
    const size_t count = 3 * 1024 * 1024 + 12345;
    CPatternServer server(count);
    ASSERT_GT(server.Port(), 0);
    flash.Control().AllowSocketPort(server.Port());
    ASSERT_TRUE(Load("probe_a.swf"));
    ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());
    flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments><string>pattern</string><string>" +
                       std::to_string(server.Port()) + "</string><string>" + std::to_string(count) +
                       "</string></arguments></invoke>");
    const std::string result = window.WaitFor("<string>pattern</string>", 120000);
    EXPECT_EQ(result,
              Report("A", "pattern", "<string>ok</string><number>" + std::to_string(count) + "</number>"));
}

// A game that sits in a menu for a minute still has its socket to the file service when it asks for the
// next file.
TEST_F(FlashControl, AQuietSocketToTheFileServiceLastsAMinute) {
    CFileServiceSite site;
    std::string error;
    ASSERT_TRUE(site.Start(error)) << error;
    flash.Control().AllowSocketPort(site.Port());
    ASSERT_TRUE(Load("probe_a.swf"));
    ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());

    flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments><string>socket</string><string>" +
                       std::to_string(site.Port()) + "</string><string>" +
                       Hex(CFileServiceSite::Request(true)) + "</string><string>" +
                       std::to_string(CFileServiceSite::AnswerSize(true)) +
                       "</string><string>keep</string></arguments></invoke>");
    const std::string first = window.WaitFor("<string>socket");
    ASSERT_NE(first.find(Hex(CFileServiceSite::kContent) + "</string>"), std::string::npos) << first;
    window.calls.clear();

    // A minute of quiet (a closed socket would report "socket-closed" meanwhile).
    EXPECT_EQ(window.WaitFor("<string>socket", 60000), "");

    flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments><string>socket-more</string><string>" +
                       Hex(CFileServiceSite::Request(false)) + "</string><string>" +
                       std::to_string(CFileServiceSite::AnswerSize(false)) +
                       "</string></arguments></invoke>");
    const std::string second = window.WaitFor("<string>socket");
    EXPECT_NE(second.find("<string>socket</string>"), std::string::npos) << second;
    EXPECT_NE(second.find(Hex(CFileServiceSite::kContent) + "</string>"), std::string::npos) << second;
}

// What arrives on a movie's socket reaches the movie as it arrives. The player ticks only at the page's
// animation frames (60 a second), and a tick is when the movie gets its socket's data: a game that asks for
// one file after another, each from the data handler of the answer before, would wait for a frame with
// every answer, and 100 such answers would take at least 1.7 s, over three frame intervals of this movie
// at two frames a second (pace_probe.swf). Here they come within two of its frames, a pipelined batch
// within one, and the movie's frames keep its rate meanwhile, neither faster nor stalled.
TEST_F(FlashControl, SocketAnswersReachTheMovieBetweenItsFrames) {
    CFileServiceSite site;
    std::string error;
    ASSERT_TRUE(site.Start(error)) << error;
    flash.Control().AllowSocketPort(site.Port());
    ASSERT_TRUE(Load("pace_probe.swf"));
    ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());
    const auto call = [&](const std::string& arguments) {
        flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments>" + arguments + "</arguments></invoke>");
    };
    call("<string>connect</string><string>" + std::to_string(site.Port()) + "</string>");
    ASSERT_FALSE(window.WaitFor("<string>connected</string>").empty());

    constexpr double kFrameMs = 500;  // the movie's frame interval
    const std::string request = Hex(CFileServiceSite::Request(false));
    const size_t answerSize = CFileServiceSite::AnswerSize(false);
    struct Case {
        const char* what;
        int count;
        bool sequential;
        int mostFrames;  // the most frames that may run while the answers come
    };
    // The first request puts the file into the cache; the others are answered from there.
    const Case cases[] = {{"the first", 1, false, 1000},
                          {"pipelined", 200, false, 1},
                          {"one after the other", 100, true, 2},
                          // 1 500 answers come in about 3 s; one a display frame would take 25 s.
                          {"a steady stream", 1500, true, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.calls.clear();
        call("<string>batch</string><string>" + request + "</string><string>" + std::to_string(answerSize) +
             "</string><string>" + std::to_string(c.count) + "</string><string>" +
             (c.sequential ? "1" : "0") + "</string>");
        const std::string report = window.WaitFor("<string>batch</string>", 30000);
        if (report.empty()) {
            // Where the movie stands, twice a second apart: whether its frames still run, what it still
            // awaits, and whether its socket holds bytes it was never told of.
            std::string seen;
            for (const std::string& earlier : window.calls) {
                seen += "\n  " + earlier;  // a closed socket or an error would show here
            }
            for (int look = 0; look < 2; ++look) {
                window.calls.clear();
                call("<string>state</string>");
                seen += "\n  " + window.WaitFor("<string>state</string>", 5000);
                CProbeWindow::RunEventsThroughout(1000);
            }
            FAIL() << "no answer to the batch; the movie's calls since, then its state (frames, received, to "
                      "send, awaited, connected, waiting):"
                   << seen;
        }
        const std::vector<double> figures = Numbers(report);
        ASSERT_EQ(figures.size(), 3u);
        const double ms = figures[0];
        const double frames = figures[1];
        EXPECT_EQ(figures[2], static_cast<double>(c.count * answerSize));
        std::printf("%s: %d answers in %.0f ms, %.0f frames of the movie\n", c.what, c.count, ms, frames);
        EXPECT_LE(frames, c.mostFrames) << ms << " ms";
        EXPECT_LE(frames, std::floor(ms / kFrameMs) + 1) << ms << " ms";
        EXPECT_GE(frames, std::floor(ms / kFrameMs) - 1) << ms << " ms";
    }
}

// The log lines of the run, for the checks of what the host says about refused requests.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

const char* const kGrantAll = "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>";

// A "third-party" server (on 127.0.0.2 unless said): data.txt, with `policy` as its crossdomain.xml
// unless empty.
struct CThirdParty {
    CThirdParty(const std::string& policy, const std::string& data,
                const std::string& address = "127.0.0.2") {
        std::map<std::string, std::string> files = {{"data.txt", data}};
        if (!policy.empty()) {
            files["crossdomain.xml"] = policy;
        }
        testing_support::WriteTree(root.Path(), files);
        nginx.SetAddress(address);
        nginx.KeepAccessLog();
        std::string error;
        started = nginx.Start(root.Path(), error);
        EXPECT_TRUE(started) << error;
    }
    CTempDir root;
    integration::CNginxServer nginx;
    bool started = false;
};

// A server on 127.0.0.2 that takes connections (the kernel completes them) and never answers.
struct CSilentServer {
    CSilentServer() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
        socklen_t length = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 8) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
    }
    ~CSilentServer() { close(fd); }
    int fd = -1;
    int port = 0;
};

class MovieReach : public FlashControl {
protected:
    // The movie's load of `address`: "http:<body>" or "http-error".
    std::string LoadFromMovie(const std::string& address) {
        window.calls.clear();
        flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments><string>http</string><string>" +
                           address + "</string></arguments></invoke>");
        const std::string answer = window.WaitFor("<string>http");
        if (answer.find("<string>http-error</string>") != std::string::npos) {
            return "http-error";
        }
        const std::string prefix = "<string>http</string><string>";
        const size_t at = answer.find(prefix);
        if (at == std::string::npos) {
            return "no answer: " + answer;
        }
        const size_t start = at + prefix.size();
        return "http:" + answer.substr(start, answer.find("</string>", start) - start);
    }
};

TEST_F(MovieReach, TheMovieReachesTheOperatorAndServersWhosePolicyGrantsIt) {
    testing_support::CScopedLogCapture log;
    CThirdParty open(kGrantAll, "open data");
    CThirdParty closed("", "closed data");
    CThirdParty foreign(
        "<cross-domain-policy><allow-access-from domain=\"*.elsewhere.example\"/>"
        "<allow-access-from domain=\"127.0.0.3\"/></cross-domain-policy>",
        "foreign data");
    // A policy that would grant everything, but is larger than a policy may be.
    CThirdParty large("<cross-domain-policy><allow-access-from domain=\"*\"/><!--" + std::string(70000, 'x') +
                          "--></cross-domain-policy>",
                      "large data");
    ASSERT_TRUE(open.started && closed.started && foreign.started && large.started);

    // The operator: its site and its CDN on 127.0.0.1; the CDN sends one address on to a third party.
    CTempDir siteRoot;
    CTempDir cdnRoot;
    testing_support::WriteTree(siteRoot.Path(), {{"game", "game page"}});
    testing_support::WriteTree(cdnRoot.Path(), {{"res/level.txt", "level from the cdn"}});
    integration::CNginxServer site;
    integration::CNginxServer cdn;
    cdn.SetServerDirectives("    location = /jump-closed { return 302 " + closed.nginx.Url("data.txt") +
                            "; }\n    location = /jump-open { return 307 " + open.nginx.Url("data.txt") +
                            "; }\n");
    std::string error;
    ASSERT_TRUE(site.Start(siteRoot.Path(), error)) << error;
    ASSERT_TRUE(cdn.Start(cdnRoot.Path(), error)) << error;
    // Another program's web service on this machine, without a policy.
    CTempDir localRoot;
    testing_support::WriteTree(localRoot.Path(), {{"secret.txt", "local secret"}});
    integration::CNginxServer local;
    local.KeepAccessLog();
    ASSERT_TRUE(local.Start(localRoot.Path(), error)) << error;
    // The game's file service: reached by socket, never by HTTP.
    CTempDir cache;
    const prepare::ResourceDictionary dictionary;
    const prepare::SuffixList suffixes;
    prepare::FileService files(dictionary, suffixes);
    const int filePort = files.Start(integration::FreeLoopbackPort(), cache / "files", cdn.Url(""), nullptr);
    ASSERT_GT(filePort, 0);

    services.Gate().AddOperatorAddress(site.Url("game?x=1"));
    services.Gate().AddOperatorAddress(cdn.Url(""));
    ASSERT_TRUE(Load("probe_a.swf"));
    ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());

    EXPECT_EQ(LoadFromMovie(cdn.Url("res/level.txt")), "http:level from the cdn");
    EXPECT_EQ(LoadFromMovie(site.Url("game")), "http:game page");
    EXPECT_EQ(LoadFromMovie(closed.nginx.Url("data.txt")), "http-error");
    EXPECT_EQ(LoadFromMovie(open.nginx.Url("data.txt")), "http:open data");
    EXPECT_EQ(LoadFromMovie(foreign.nginx.Url("data.txt")), "http-error");
    EXPECT_EQ(LoadFromMovie(large.nginx.Url("data.txt")), "http-error");
    CSilentServer silent;
    ASSERT_GT(silent.port, 0);
    const uint32_t asked = kolib::GetTickMs();
    EXPECT_EQ(LoadFromMovie("http://127.0.0.2:" + std::to_string(silent.port) + "/data.txt"), "http-error");
    // Refused once the policy's time is over: not before, and not much after (a second and a half covers
    // the movie's round trip on a loaded machine).
    const uint32_t waited = kolib::GetTickMs() - asked;
    std::printf("a server without a policy refused after %u ms\n", waited);
    EXPECT_GE(waited, platform::flash::CReachGate::kPolicyTimeLimitSeconds * 1000 - 500);
    EXPECT_LE(waited, platform::flash::CReachGate::kPolicyTimeLimitSeconds * 1000 + 1500);
    // Redirects are judged at every hop.
    EXPECT_EQ(LoadFromMovie(cdn.Url("jump-closed")), "http-error");
    EXPECT_EQ(LoadFromMovie(cdn.Url("jump-open")), "http:open data");
    EXPECT_EQ(LoadFromMovie("http://127.0.0.1:" + std::to_string(filePort) + "/res/level.txt"), "http-error");
    EXPECT_EQ(LoadFromMovie(local.Url("secret.txt")), "http-error");
    EXPECT_EQ(LoadFromMovie(closed.nginx.Url("data.txt?again")), "http-error");

    // Each server was asked for its policy once; the refused ones gave nothing else away.
    EXPECT_EQ(Occurrences(closed.nginx.AccessLog(), "GET /crossdomain.xml"), 1u) << closed.nginx.AccessLog();
    EXPECT_EQ(Occurrences(closed.nginx.AccessLog(), "data.txt"), 0u) << closed.nginx.AccessLog();
    EXPECT_EQ(Occurrences(foreign.nginx.AccessLog(), "data.txt"), 0u) << foreign.nginx.AccessLog();
    EXPECT_EQ(Occurrences(open.nginx.AccessLog(), "GET /crossdomain.xml"), 1u) << open.nginx.AccessLog();
    EXPECT_EQ(Occurrences(open.nginx.AccessLog(), "GET /data.txt"), 2u) << open.nginx.AccessLog();
    EXPECT_EQ(Occurrences(local.AccessLog(), "secret"), 0u) << local.AccessLog();
    // Each refused host is logged once, with the reason.
    const std::string closedHost = "may not reach 127.0.0.2:" + std::to_string(closed.nginx.Port());
    EXPECT_EQ(log.CountContaining(closedHost + ": no crossdomain.xml (status 404)"), 1u);
    EXPECT_EQ(log.CountContaining("may not reach 127.0.0.2:" + std::to_string(foreign.nginx.Port()) +
                                  ": its crossdomain.xml grants none of the operator's domains"),
              1u);
    EXPECT_EQ(log.CountContaining("may not reach 127.0.0.2:" + std::to_string(large.nginx.Port()) +
                                  ": no crossdomain.xml (larger than 65536 bytes)"),
              1u);
    EXPECT_EQ(log.CountContaining("may not reach 127.0.0.2:" + std::to_string(silent.port) +
                                  ": no crossdomain.xml (no answer in time)"),
              1u);
    EXPECT_EQ(log.CountContaining("may not reach 127.0.0.1:" + std::to_string(filePort)), 1u);
}

// Run in a process of its own: no operator host lies on this machine, so its inner ranges stay closed.
TEST_F(MovieReach, AloneTheMovieReachesNoLocalAddressWhenNoOperatorHostIsLocal) {
    CThirdParty open(kGrantAll, "open data");
    CThirdParty named(kGrantAll, "named data", "127.0.0.1");
    ASSERT_TRUE(open.started && named.started);
    services.Gate().AddOperatorAddress("http://192.0.2.10/game");  // a public (documentation) address
    ASSERT_TRUE(Load("probe_a.swf"));
    ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());
    EXPECT_EQ(LoadFromMovie(open.nginx.Url("data.txt")), "http-error");
    // A name that leads to the loopback address is refused by the address connected to.
    EXPECT_EQ(LoadFromMovie("http://localhost:" + std::to_string(named.nginx.Port()) + "/data.txt"),
              "http-error");
    // Not even the policy was asked for: the connections were closed before anything was sent.
    EXPECT_EQ(open.nginx.AccessLog(), "");
    EXPECT_EQ(named.nginx.AccessLog(), "");
}

}  // namespace
