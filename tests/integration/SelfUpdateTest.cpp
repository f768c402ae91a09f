// The whole self-update against nginx on loopback: version text, download, signature check, the build's
// own version, the swap script run for real, and the leftovers removed by the next start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/RequestRouter.h"
#include "app/SelfUpdater.h"
#include "app/UpdateLeftovers.h"
#include "app/UpdateSignature.h"
#include "base/file/FileHelpers.h"
#include "http/CurlHttpClient.h"
#include "http/CurlHttpResponse.h"
#include "support/NginxServer.h"
#include "support/TestSupport.h"

namespace {

using testing_support::CTempDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The application's router, counting the answers to the executable request as they pass.
class CCountingRouter : public app::CRequestRouter {
public:
    using app::CRequestRouter::CRequestRouter;
    // Zero tells the test's wait loop to keep dispatching.
    int executableAnswers = 0;

protected:
    // The base class routes first, so by the time the count rises the updater has already been
    // given the answer. The version text passes through here too but is not counted.
    void Route(http::CCurlHttpResponse& response) override {
        app::CRequestRouter::Route(response);
        if (response.request->requestType == app::kRequestNewExecutable) {
            ++executableAnswers;
        }
    }
};

// The trailer is computed over the bare bytes and then appended, so a signed file is the original
// build followed by its signature.
std::string Sign(const std::string& bytes, const std::string& privateKey) {
    return bytes + app::MakeSignatureTrailer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                             privateKey);
}

}  // namespace

TEST(SelfUpdate, OnlyASignedBuildNewerByItsOwnPackageReplacesTheProgram) {
    // The updater is given only publicKey. The second pair makes a build that is properly signed,
    // but by the wrong key.
    std::string privateKey, publicKey, otherPrivate, otherPublic;
    ASSERT_TRUE(app::GenerateSigningKeyPair(privateKey, publicKey));
    ASSERT_TRUE(app::GenerateSigningKeyPair(otherPrivate, otherPublic));

    CTempDir site;
    CTempDir builds;
    ASSERT_TRUE(testing_support::PackExecutable(builds / "old", testing_support::MinimalPackage()));
    // The running build is 1.9; the server's version text says 2.0 whatever it serves.
    const auto build = [&builds, &privateKey](const std::string& name, const std::string& version) {
        EXPECT_TRUE(testing_support::PackExecutable(
            builds / name, testing_support::MinimalPackage(
                               testing_support::MinimalSettings("title=New build\nversion=" + version))));
        return Sign(ReadFile(builds / name), privateKey);
    };
    const std::string signedBuild = build("new", "2.0");
    // The unsigned bytes of the same build. The unsigned and foreign cases both use them, so they
    // differ from the good one only in the trailer.
    const std::string newBuild = ReadFile(builds / "new");
    // Against the running 1.9, version 1.8 is older and 1.09 must count as equal, its second part
    // being 9 in both, so neither may be installed. The cut file keeps only the first half and so
    // loses the trailer at its end. The missing case has no entry here, which leaves nginx nothing
    // to serve.
    testing_support::WriteTree(site.Path(),
                               {{"version.txt", "2.0"},
                                {"good/Launcher", signedBuild},
                                {"older/Launcher", build("older", "1.8")},
                                {"equal/Launcher", build("equal", "1.09")},
                                {"unsigned/Launcher", newBuild},
                                {"foreign/Launcher", Sign(newBuild, otherPrivate)},
                                {"cut/Launcher", signedBuild.substr(0, signedBuild.size() / 2)}});
    integration::CNginxServer nginx;
    std::string error;
    ASSERT_TRUE(nginx.Start(site.Path(), error)) << error;
    auto client = http::CCurlHttpClient::Create();
    ASSERT_TRUE(client && client->Start());

    CTempDir root;
    // The spaces, both kinds of quote and the dollar sign are there for the swap script: a path
    // that is not quoted properly for the shell would break the swap or hit another file.
    const std::string folder = root / "my \"games\" $HOME 'x'";
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(folder));
    const std::string program = folder + "/Launcher";

    struct Case {
        const char* exeUrl;
        bool installs;
    };
    for (const Case& c :
         {Case{"/unsigned/Launcher", false}, Case{"/foreign/Launcher", false}, Case{"/cut/Launcher", false},
          Case{"/missing/Launcher", false}, Case{"/older/Launcher", false}, Case{"/equal/Launcher", false},
          Case{"/good/Launcher", true}}) {
        SCOPED_TRACE(c.exeUrl);
        // Each case starts again from the old build in executable form, whatever the case before
        // it did.
        WriteFile(program, ReadFile(builds / "old"));
        chmod(program.c_str(), 0755);

        CCountingRouter router(client.get());
        std::vector<int> exits;
        app::SelfUpdaterActions actions = app::DefaultSelfUpdaterActions();
        // Records the exit code instead of ending the test process, which has to live on to watch
        // the swap.
        actions.exitNow = [&exits](int code) { exits.push_back(code); };
        actions.scriptDelaySeconds = 0;
        app::SelfUpdaterSettings settings;
        settings.server = "127.0.0.1";
        settings.port = nginx.Port();
        settings.versionUrl = "/version.txt";
        settings.exeUrl = c.exeUrl;
        // With 2.0 in the version text, 1.9 always looks outdated, so each case gets as far as the
        // download and the outcome depends on the file served.
        settings.version = "1.9";
        settings.programPath = program;
        settings.publicKeyPem = publicKey;
        app::SelfUpdater updater(settings, router, actions);
        // Has to come before the version check starts, so that the router knows where to deliver
        // the answers.
        router.SetUpdater(&updater);
        updater.StartVersionCheck();
        // The answers are dispatched here as the loading window's timer does.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (router.executableAnswers == 0 && std::chrono::steady_clock::now() < deadline) {
            client->DispatchCompleted();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A failed download also passes through the router, so even the missing file must give
        // exactly one answer; zero means the wait ran out.
        ASSERT_EQ(router.executableAnswers, 1);
        if (!c.installs) {
            EXPECT_TRUE(exits.empty());
            EXPECT_EQ(ReadFile(program), ReadFile(builds / "old"));
            // The -A option lists hidden names too, so a leftover download or script cannot escape
            // the comparison.
            const auto listing = testing_support::RunProgram({"/bin/ls", "-A", folder});
            EXPECT_EQ(listing.out, "Launcher\n");  // nothing left behind
            continue;
        }
        // The updater must ask to exit exactly once, with code 0.
        EXPECT_EQ(exits, std::vector<int>{0});
        // The detached script swaps the files once it runs.
        for (int i = 0; i < 200 && ReadFile(program) != signedBuild; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        EXPECT_EQ(ReadFile(program), signedBuild);
        EXPECT_EQ(ReadFile(folder + "/" + app::kUpdateBackupName), ReadFile(builds / "old"));
        // The script moves the new build in first and makes it executable a moment later: until then it
        // cannot be run.
        int exitCode = -1;
        // Here -1 stands for a program that could not be run, and any other code ends the loop.
        // The limit is 80 times 25 ms, about 2 seconds of waiting.
        for (int i = 0; i < 80 && exitCode == -1; ++i) {
            exitCode = testing_support::RunProgram({program}).exitCode;
            if (exitCode == -1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
        EXPECT_EQ(exitCode, 0);
        // The next start removes what the swap left.
        app::RemoveUpdateLeftovers(folder);
        EXPECT_FALSE(kolib::file::FileExists(folder + "/" + app::kUpdateBackupName));
        EXPECT_FALSE(kolib::file::FileExists(folder + "/" + app::kUpdateScriptName));
    }
    client->Stop();
}
