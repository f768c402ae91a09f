// The Flash control under a real display: Ruffle in a web view playing the probe movies (built from
// tests/e2e/movies), calls both ways, fscommands, a socket to the real file service and HTTP to nginx.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/Tick.h"
#include "embed/FlashEvents.h"
#include "embed/GameFrameCipher.h"
#include "embed/ShockwaveFlash.h"
#include "http/CurlHttpClient.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/TopWindow.h"
#include "prepare/FileChecksum.h"
#include "prepare/FileService.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/SessionProtocol.h"
#include "prepare/SuffixList.h"
#include "support/NginxServer.h"
#include "support/TestSupport.h"

namespace {

using platform::ui::Rect;
using testing_support::CTempDir;

constexpr int kFlashId = 170;

class CProbeWindow : public platform::ui::CTopWindow, public embed::IFlashEventSink {
public:
    void OnFlashCall(int controlId, const std::string& request) override {
        if (controlId == kFlashId) {
            calls.push_back(request);
        }
    }
    void OnFSCommand(int controlId, const std::string& command, const std::string& args) override {
        if (controlId == kFlashId) {
            calls.push_back("fscommand " + command + " " + args);
        }
    }
    // Answers the first call whose text contains `part`, or "" when none came within the time.
    std::string WaitFor(const std::string& part, uint32_t timeoutMs = 60000) {
        const uint32_t start = kolib::GetTickMs();
        while (kolib::GetTickMs() - start < timeoutMs) {
            for (const std::string& call : calls) {
                if (call.find(part) != std::string::npos) {
                    return call;
                }
            }
            platform::ui::ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return "";
    }
    std::vector<std::string> calls;
};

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
    CProbeWindow window;
    embed::CShockwaveFlash flash;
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
    ASSERT_TRUE(Load("probe_b.swf"));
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

TEST(FlashControlAlone, RefusesWhatIsNotAMovieStream) {
    embed::CShockwaveFlash flash;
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

TEST_F(FlashControl, ReachesTheFileServiceThroughASocketAndTheWebThroughHttp) {
    CTempDir site;
    CTempDir cache;
    const std::string content = "resource bytes for the movie";
    testing_support::WriteTree(site.Path(), {{"res/a.txt", content}, {"hello.txt", "hello from nginx"}});
    integration::CNginxServer nginx;
    std::string error;
    ASSERT_TRUE(nginx.Start(site.Path(), error)) << error;

    std::vector<uint8_t> dictionary;
    prepare::AppendDictionaryRecord(
        dictionary, "res/a.txt",
        prepare::BufferChecksum("res/a.txt", reinterpret_cast<const uint8_t*>(content.data()),
                                content.size()));
    ASSERT_TRUE(testing_support::WriteFile(cache / "hashdict.txt",
                                           std::string(dictionary.begin(), dictionary.end())));
    ASSERT_TRUE(prepare::LoadDictionary(cache / "hashdict.txt"));
    prepare::SetSuffixList("txt");
    auto http = http::CCurlHttpClient::Create();
    ASSERT_TRUE(http && http->Start());
    const int port = prepare::StartFileService(integration::FreeLoopbackPort(), cache / "files",
                                               nginx.Url(""), http.get());
    ASSERT_GT(port, 0);
    flash.Control().AllowSocketPorts(port, 1);

    ASSERT_TRUE(Load("probe_a.swf"));
    ASSERT_FALSE(window.WaitFor("<string>ready</string>").empty());

    // Handshake, then a get-file request (echo words 1, 2, 3; tag "t"; the name), as a game movie sends.
    auto le32 = [](uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    const std::string name = "res/a.txt";
    const std::string body = std::string("\x02", 1) + le32(1) + le32(2) + le32(3) +
                             std::string("\x01\x00t\x00", 4) + static_cast<char>(name.size()) +
                             std::string(1, '\0') + name + std::string(1, '\0');
    const std::string request =
        prepare::kHandshakeToken + le32(0xCCEECCFFu) + le32(static_cast<uint32_t>(body.size())) + body;
    std::string hex;
    for (const unsigned char c : request) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    const size_t expected = 4 + 8 + 1 + 12 + 4 + 1 + 4 + content.size();
    flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments><string>socket</string><string>" +
                       std::to_string(port) + "</string><string>" + hex + "</string><string>" +
                       std::to_string(expected) + "</string></arguments></invoke>");
    const std::string answer = window.WaitFor("<string>socket");
    std::string contentHex;
    for (const unsigned char c : content) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        contentHex += pair;
    }
    EXPECT_NE(answer.find("<string>socket</string><string>4b514653"), std::string::npos) << answer;  // "KQFS"
    EXPECT_NE(answer.find(contentHex + "</string>"), std::string::npos) << answer;

    // A port the host did not allow is not reached.
    flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments><string>socket</string><string>" +
                       std::to_string(nginx.Port()) +
                       "</string><string>00</string><string>1</string></arguments>"
                       "</invoke>");
    // The movie must see its connect fail; "socket-closed" would mean a connection was made and ended.
    const std::string refused = window.WaitFor("socket-", 10000);
    EXPECT_NE(refused.find("socket-error"), std::string::npos) << refused;

    flash.CallFunction("<invoke name=\"ClientCallJs\"><arguments><string>http</string><string>" +
                       nginx.Url("hello.txt") + "</string></arguments></invoke>");
    EXPECT_EQ(window.WaitFor("<string>http"), Report("A", "http", "<string>hello from nginx</string>"));

    prepare::ShutdownFileService();
    http->Stop();
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!platform::ui::InitToolkit(&argc, &argv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
