// launcher-tool doctor against the demo deployment served by nginx on loopback: the clean deployment
// passes every check, and each planted fault gives exactly its own failed line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DoctorFetcher.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "support/TestSupport.h"

namespace {

using testing_support::CTempDir;
using testing_support::ReadFile;
using testing_support::RunTool;
using testing_support::WriteFile;

// The build passes this path in as a macro. The tests read and copy from the demo folder but write
// only to their own directories, so a planted fault never touches the demo itself.
const std::string kDemo = DEMO_DIRECTORY;

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" in "aba" gives "aabaa". The searched text must not be empty,
// since an empty one is found at every position and the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Only text closed by a line feed counts as a line: "a\nb" gives just "a". A last line without its
// line feed is dropped.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Searching backwards from position 0 can match only at the start of the line, so this is a plain
// "starts with" test that does not scan the rest.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : Lines(text)) {
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// What the faults change before the deployment is built.
struct Plan {
    std::string frameKey = "DemoGameFrameKey";  // what the CDN's game frame is enciphered with
    // When false, config/update.pub stays out of the package, while the update build is still
    // signed with the generated key.
    bool updateKeyInPackage = true;
    std::string buildVersion = "2.0";  // the update build's own version (the package says 1.0.0)
    // Concerns the update build alone; the client's own package is packed unsigned in every plan.
    bool signBuild = true;
    // Appended directly after the exeUrl line, so each setting must bring its own line feed. The
    // lines end up in the update build's settings as well.
    std::string settingsLines;       // added to [global] of the package
    std::string removedFromPackage;  // an entry the package folder loses
};

// The demo operator's deployment (package, site, CDN) with an update server added, under `site`
// (served by nginx at `port`) and `work`.
class CDeployment {
public:
    CDeployment(const std::string& site, const std::string& work, int port)
        : m_site(site), m_work(work), m_port(port) {}

    std::string Client() const { return m_work + "/Launcher"; }

    // Can be run again over the same directories: it clears or overwrites what an earlier run and
    // its planted fault left behind. The ASSERT macros here and in Pack leave only the function
    // they stand in, so the caller goes on after a failure, with the test already marked as
    // failed.
    void Build(const Plan& plan) {
        // The old package folder has to go first: cp -r into a folder that exists would put the
        // copy inside it, as package/config, instead of making it the package. Removing the CDN
        // folder also clears files a fault has overwritten there.
        testing_support::RunProgram(
            {"/bin/rm", "-rf", m_work + "/package", m_work + "/keys", m_site + "/cdn"});
        // The demo's pages and settings name a fixed port, while nginx runs on the port given to
        // the constructor. Each copy is therefore rewritten, or its links would lead to a server
        // that is not there.
        const std::string address = "127.0.0.1:" + std::to_string(m_port);
        for (const char* page : {"index.html", "news.html", "gameheader"}) {
            WriteFile(m_site + "/" + page,
                      ReplaceAll(ReadFile(kDemo + "/site/" + page), "127.0.0.1:18080", address));
        }
        WriteFile(m_site + "/version.txt", "2.0\n");
        ASSERT_EQ(
            testing_support::RunProgram({"/bin/cp", "-r", kDemo + "/config", m_work + "/package"}).exitCode,
            0);
        ASSERT_EQ(RunTool({"keygen", "--out", m_work + "/keys"}).exitCode, 0);
        const std::string settings =
            ReplaceAll(ReadFile(kDemo + "/config/config/cg.txt"), "127.0.0.1:18080", address);
        // Opens [global] anew, so these lines belong to it whichever section the demo's settings
        // end in.
        const std::string update = "[global]\nserver=127.0.0.1\nport=" + std::to_string(m_port) +
                                   "\nversionUrl=/version.txt\nexeUrl=/builds/Launcher\n" +
                                   plan.settingsLines;
        // Removed before either archive is packed, so the client and the update build both lack
        // the entry. An entry written further down, such as config/cg.txt, would come back.
        if (!plan.removedFromPackage.empty()) {
            ASSERT_EQ(std::remove((m_work + "/package/" + plan.removedFromPackage).c_str()), 0);
        }
        WriteFile(m_work + "/package/config/cg.txt", settings + "\n" + update);
        if (plan.updateKeyInPackage) {
            WriteFile(m_work + "/package/config/update.pub", ReadFile(m_work + "/keys/update.pub"));
        }
        // The client has to be packed now, while cg.txt still holds the demo's own version. The
        // same folder then gets plan.buildVersion and is packed a second time as the update build,
        // so the two differ in that one setting and perhaps in the signature.
        Pack(m_work + "/package", Client(), false);

        // The update build: the same package with its own version.
        WriteFile(m_work + "/package/config/cg.txt",
                  ReplaceAll(settings, "version=1.0.0", "version=" + plan.buildVersion) + "\n" + update);
        testing_support::RunProgram({"/bin/mkdir", "-p", m_site + "/builds"});
        Pack(m_work + "/package", m_site + "/builds/Launcher", plan.signBuild);

        // The space after \x0b is needed: a hexadecimal escape takes every hexadecimal digit that
        // follows, so it would swallow the "a" as well.
        WriteFile(m_work + "/GameMovie.swf", "FWS\x0b a game movie stands in here " + std::string(300, 'm'));
        const auto cdn =
            RunTool({"cdn", "--resources", kDemo + "/game/resources", "--frame", m_work + "/GameMovie.swf",
                     "--out", m_site + "/cdn", "--key", plan.frameKey});
        ASSERT_EQ(cdn.exitCode, 0) << cdn.err;
    }

private:
    // Signing needs the key pair that Build generates beforehand in the work folder.
    void Pack(const std::string& folder, const std::string& out, bool sign) {
        std::vector<std::string> arguments = {"pack",  "--exe", FIXTURE_PROGRAM, "--config", folder,
                                              "--out", out};
        if (sign) {
            arguments.insert(arguments.end(), {"--sign", m_work + "/keys/update.key"});
        }
        const auto packed = RunTool(arguments);
        ASSERT_EQ(packed.exitCode, 0) << packed.err;
    }

    std::string m_site, m_work;
    int m_port;
};

// Each test gets its own fixture object, and with it its own directories and server. Members are
// destroyed in reverse order, so nginx goes before the directories it serves.
class DoctorTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_nginx.KeepAccessLog();
        // nginx starts before there is anything to serve, because Build needs the port to write it
        // into the pages and settings. The files are then put in place under the running server.
        ASSERT_TRUE(m_nginx.Start(m_site.Path(), error)) << error;
    }

    CTempDir m_site;
    CTempDir m_work;
    integration::CNginxServer m_nginx;
};

TEST_F(DoctorTest, TheCleanDemoDeploymentPassesEveryCheck) {
    CDeployment deployment(m_site.Path(), m_work.Path(), m_nginx.Port());
    deployment.Build(Plan{});
    const auto result = RunTool({"doctor", deployment.Client(), "--deep"});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(LinesStartingWith(result.out, "\u2717").empty()) << result.out;
    EXPECT_TRUE(LinesStartingWith(result.out, "- ").empty()) << result.out;
    const std::string game =
        "http://127.0.0.1:" + std::to_string(m_nginx.Port()) + "/gameheader?server=1&user=demo";
    // The colon ends the name, so "dictionary" does not also count the line of "dictionary
    // checksum", nor "game frame" that of its checksum and cipher.
    const auto checks = [&result](const std::string& name) {
        return LinesStartingWith(result.out, "\u2713 " + name + ":");
    };
    for (const char* name : {"package", "pictures", "update key", "launcher movie", "page link1",
                             "page link4", "game link", "game parameters", "cdn address", "checksum file",
                             "dictionary", "dictionary checksum", "game frame", "game frame checksum",
                             "game frame cipher", "resources", "version text", "update build"}) {
        // Exactly one line for each name, so a check that is left out or reported twice fails
        // here. A passed check that is not in the list would go unnoticed.
        EXPECT_EQ(checks(name).size(), 1u) << name << "\n" << result.out;
    }
    EXPECT_NE(result.out.find("game link: " + game), std::string::npos) << result.out;
    // The parameters were asked for with the file-service port, as the client asks.
    EXPECT_NE(result.out.find(game + "&connectPort=18090&clientversionz=2"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("all 3 resources of the dictionary fetched"), std::string::npos) << result.out;

    // --port replaces the port; --json says the same for scripts.
    const auto json = RunTool({"doctor", deployment.Client(), "--json", "--port", "4242"});
    EXPECT_EQ(json.exitCode, 0) << json.out;
    EXPECT_NE(json.out.find("\"failed\":0"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"skipped\":1"), std::string::npos) << json.out;  // resources without --deep
    EXPECT_NE(json.out.find("connectPort=4242&clientversionz=2"), std::string::npos) << json.out;

    // Nothing but GET was sent, and the notice address was left alone.
    const std::string access = m_nginx.AccessLog();
    // Without this an empty log would let the loop below pass without looking at anything. The log
    // covers both runs of the doctor above.
    EXPECT_FALSE(access.empty());
    for (const std::string& line : Lines(access)) {
        EXPECT_EQ(line.rfind("GET ", 0), 0u) << line;
        EXPECT_EQ(line.find("/notice"), std::string::npos) << line;
    }
}

TEST_F(DoctorTest, EachPlantedFaultGivesExactlyItsFailedLine) {
    const std::string site = m_site.Path();
    // A fault is made in one of two ways: through the plan, which shapes what Build produces, or
    // through plant, which damages the finished deployment. The unused way keeps a default Plan or
    // an empty function.
    struct Fault {
        const char* what;
        const char* failedCheck;
        Plan plan;
        std::function<void()> plant;
        bool deep = false;
    };
    const auto rewrite = [](const std::string& path, const std::string& from, const std::string& to) {
        const std::string text = ReadFile(path);
        // Stops a fault that would change nothing, for instance after the demo's pages were
        // reworded. The ASSERT leaves only this lambda; the loop goes on.
        ASSERT_NE(text.find(from), std::string::npos) << path;
        WriteFile(path, ReplaceAll(text, from, to));
    };
    Plan otherKey;
    // As long as the usual key, 16 characters, so the two differ in their bytes and not in their
    // length.
    otherKey.frameKey = "AnotherFrameKey!";
    Plan noUpdateKey;
    noUpdateKey.updateKeyInPackage = false;
    Plan unsignedBuild;
    unsignedBuild.signBuild = false;
    Plan olderBuild;
    // version.txt still announces 2.0 and the client says 1.0.0, so only the downloaded build
    // shows that it is really older.
    olderBuild.buildVersion = "0.9";
    Plan noLogo;
    noLogo.removedFromPackage = "config/logo.png";
    Plan noLauncherMovie;
    noLauncherMovie.settingsLines = "BoPlaySwf=1\n";
    const auto corrupt = [](const std::string& path) { WriteFile(path, "not-what-the-client-expects"); };
    const std::vector<Fault> faults = {
        {"a launcher page answers 404", "page link4", Plan{},
         [&] { std::remove((site + "/news.html").c_str()); }},
        {"the web area's page answers 404", "page link1", Plan{},
         [&] { std::remove((site + "/index.html").c_str()); }},
        {"the game parameters lack cdnUrl", "game parameters", Plan{},
         [&] {
             // Both tags are renamed so that the element stays balanced and only its name is
             // unknown.
             rewrite(site + "/gameheader", "<cdnUrl>", "<cdn>"),
                 rewrite(site + "/gameheader", "</cdnUrl>", "</cdn>");
         }},
        {"a stale checksum of the game frame", "game frame checksum", Plan{},
         [&] {
             // The frame's checksum is the number before the first space. Flipping its lowest bit
             // always gives a different number, 1234 becoming 1235 and 1235 becoming 1234, and the
             // rest of the text is kept, so the dictionary's checksum stays right.
             const std::string text = ReadFile(site + "/cdn/hashkey.txt");
             const std::string frame = text.substr(0, text.find(' '));
             WriteFile(
                 site + "/cdn/hashkey.txt",
                 std::to_string(std::strtoul(frame.c_str(), nullptr, 10) ^ 1u) + text.substr(frame.size()));
         }},
        {"the frame enciphered with another key", "game frame cipher", otherKey, [] {}},
        {"a resource missing on the CDN", "resources", Plan{},
         [&] { std::remove((site + "/cdn/pics/tree.png").c_str()); }, true},
        {"a resource changed on the CDN", "resources", Plan{},
         [&] { WriteFile(site + "/cdn/data/level.txt", "level 2: not the listed version\n"); }, true},
        {"an unsigned update build", "update build", unsignedBuild, [] {}},
        {"an older update build announced as newer", "update build", olderBuild, [] {}},
        {"a package without update.pub", "update key", noUpdateKey, [] {}},
        {"a picture missing from the package", "pictures", noLogo, [] {}},
        {"BoPlaySwf without a launcher movie", "launcher movie", noLauncherMovie, [] {}},
        {"no launcher page links the game", "game link", Plan{},
         [&] { rewrite(site + "/index.html", "/gameheader?", "/play?"); }},
        {"a cdnUrl too short to be an address", "cdn address", Plan{},
         [&] {
             // Only the address between the tags is replaced. The parameter is still present, so
             // "game parameters" passes and the failure belongs to "cdn address".
             rewrite(site + "/gameheader", "http://127.0.0.1:" + std::to_string(m_nginx.Port()) + "/cdn/",
                     "x");
         }},
        {"a checksum file without its two numbers", "checksum file", Plan{},
         [&] { corrupt(site + "/cdn/hashkey.txt"); }},
        {"a dictionary archive that is no archive", "dictionary", Plan{},
         [&] { corrupt(site + "/cdn/hashdict.zip"); }},
        {"a stale checksum of the dictionary", "dictionary checksum", Plan{},
         [&] {
             // The first number is kept, so the game frame still matches its checksum and only the
             // dictionary's is wrong.
             const std::string text = ReadFile(site + "/cdn/hashkey.txt");
             WriteFile(site + "/cdn/hashkey.txt", text.substr(0, text.find(' ')) + " 12345\n");
         }},
        {"no game frame on the CDN", "game frame", Plan{},
         [&] { std::remove((site + "/cdn/GameFrame.dat").c_str()); }},
        {"no version text", "version text", Plan{}, [&] { std::remove((site + "/version.txt").c_str()); }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        CDeployment deployment(site, m_work.Path(), m_nginx.Port());
        // Also repairs what the previous fault damaged, so faults do not add up. It has to come
        // before plant, which it would otherwise undo.
        deployment.Build(fault.plan);
        fault.plant();
        std::vector<std::string> arguments = {"doctor", deployment.Client()};
        if (fault.deep) {
            arguments.push_back("--deep");
        }
        const auto result = RunTool(arguments);
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        const std::vector<std::string> failed = LinesStartingWith(result.out, "\u2717");
        // One failure must not drag others along: with GameFrame.dat gone, the checks of its
        // checksum and cipher may not fail as well. ASSERT is used because the lines below read
        // the first element.
        ASSERT_EQ(failed.size(), 1u) << result.out;
        EXPECT_EQ(failed[0].rfind(std::string("\u2717 ") + fault.failedCheck + ": ", 0), 0u) << failed[0];
        EXPECT_NE(failed[0].find("; fix: "), std::string::npos) << failed[0];
    }
}

}  // namespace

// A server that trickles or answers too much cannot hold the doctor: each request ends within its time
// and its size, as a failed check.
TEST(DoctorFetcher, AnAnswerEndsWithinItsTimeAndSize) {
    integration::CScriptedServer server;
    server.Route("/trickle",
                 [](const integration::RecordedRequest&, integration::CServerConnection& connection) {
                     // Announces 100000 bytes but sends one every 100 ms, at most 600 of them. A
                     // fetcher that kept waiting would be held for about 60 seconds, twice what
                     // the test allows at its end. The loop also ends once a send fails or the
                     // server is stopping.
                     connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
                     for (int i = 0; i < 600 && !connection.Stopping() && connection.Send("x"); ++i) {
                         std::this_thread::sleep_for(std::chrono::milliseconds(100));
                     }
                     connection.Close();
                 });
    server.Route("/huge", [](const integration::RecordedRequest&,
                             integration::CServerConnection& connection) {
        // No Content-Length is given, so the size, three times the limit set below, shows only
        // while the body streams in.
        connection.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(3 * 1024 * 1024, 'x'));
        connection.Close();
    });
    server.Route("/fine",
                 [](const integration::RecordedRequest&, integration::CServerConnection& connection) {
                     connection.Send(integration::CScriptedServer::Answer(200, "OK", "fine"));
                 });
    ASSERT_TRUE(server.Start());
    tools::CDoctorFetcher fetcher;
    ASSERT_TRUE(fetcher.Start());
    fetcher.SetLimits(1024 * 1024, 2000);
    const auto started = std::chrono::steady_clock::now();
    // Asked for in one call, so the good answer also shows that the two bad ones do not spoil it.
    // The results are read in the order of the addresses.
    const std::vector<tools::FetchResult> results =
        fetcher.GetAll({server.Url("/trickle"), server.Url("/huge"), server.Url("/fine")}, nullptr);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(results[0].ok) << results[0].Describe();
    EXPECT_FALSE(results[1].ok) << results[1].Describe();
    // The part of the body that is kept may not exceed the limit either, even though the request
    // failed.
    EXPECT_LE(results[1].body.size(), 1024u * 1024u);
    EXPECT_TRUE(results[2].ok) << results[2].Describe();
    EXPECT_LT(took, std::chrono::seconds(30)) << "the trickle held the doctor";
    server.Stop();
}
