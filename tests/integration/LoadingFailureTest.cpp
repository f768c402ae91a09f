// The loading steps over the real HTTP client and the application's request routing, against servers
// that fail the way a CDN does in the field.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/RequestRouter.h"
#include "http/CurlHttpClient.h"
#include "prepare/LoadingSteps.h"
#include "support/ScriptedServer.h"
#include "support/TestSupport.h"

namespace {

using integration::CServerConnection;
using integration::RecordedRequest;

// Caps the wait loop below, so a failure text that never comes ends in a failed expectation
// instead of a hung run.
constexpr auto kPatience = std::chrono::seconds(30);

// Keeps each status text in order, so shown.back() is what the user would be looking at now.
class CShownView : public prepare::ILoadingView {
public:
    void SetStatusText(const std::string& text) override { shown.push_back(text); }
    void StepProgress() override { ++steps; }
    void Refresh() override {}
    std::vector<std::string> shown;
    int steps = 0;
};

// The application's part: requests go out through the router, answers come back to the steps.
class CAppSide : public prepare::IPrepareHost, public prepare::IPrepareAnswerSink {
public:
    // The router and the steps need each other: the steps take this object in their constructor,
    // so the router gets its sink here and the steps pointer is filled in afterwards.
    explicit CAppSide(http::CCurlHttpClient& client) : router(&client) { router.SetPrepareSink(this); }
    void SetGameParams(const std::string&) override {}
    void SetCdnAddress(const std::string&) override {}
    void SubmitRequest(int type, const std::string& url) override { router.SubmitRequest(type, url); }
    void SetDictionaryReady() override {}
    void OnPrepareResponse(int type, bool ok, const uint8_t* body, size_t length,
                           const std::string& url) override {
        // An answer dispatched before the test has set the pointer is dropped.
        if (steps != nullptr) {
            steps->OnAnswer(type, ok, body, length, url);
        }
    }

    app::CRequestRouter router;
    prepare::CLoadingSteps* steps = nullptr;
};

TEST(LoadingFailureTest, ACdnThatAcceptsAndNeverAnswersEndsInTheFailureText) {
    integration::CScriptedServer server;
    // Both addresses are built when the request arrives, which is after Start, and they point the
    // later requests back at this same server.
    server.Route("game", [&server](const RecordedRequest&, CServerConnection& connection) {
        connection.Send(integration::CScriptedServer::Answer(200, "OK",
                                                             "<root><flashVars>a=1</flashVars><cdnUrl>" +
                                                                 server.Url("cdn") + "</cdnUrl><asynUrl>" +
                                                                 server.Url("notice") + "</asynUrl></root>"));
    });
    server.Route("notice", [](const RecordedRequest&, CServerConnection& connection) {
        connection.Send(integration::CScriptedServer::Answer(200, "OK", "ok"));
    });
    // Holds the connection open without sending a byte. Watching Stopping lets the handler return
    // once the server shuts down.
    server.Route("cdn/", [](const RecordedRequest&, CServerConnection& connection) {
        while (!connection.Stopping()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ASSERT_TRUE(server.Start());

    auto client = http::CCurlHttpClient::Create();
    ASSERT_NE(client, nullptr);
    // One second without data turns the silent connection into a failed request, well inside the
    // 30 seconds of patience.
    client->SetStallTimeoutSeconds(1);
    ASSERT_TRUE(client->Start());

    testing_support::CTempDir data;
    config::Settings settings;
    settings.tipmsg = {"Connecting", "Step %d of 4", "Failed: ", "", ""};
    CAppSide app(*client);
    CShownView view;
    const prepare::SuffixList suffixes;
    prepare::CLoadingSteps steps(settings, app, view, data.Path() + "/", suffixes);
    app.steps = &steps;

    steps.Begin(server.Url("game"));
    // The third tipmsg entry is the prefix, followed by the address of the request that stalled:
    // the cdnUrl from the game answer, a slash and the hash key.
    const std::string failed = "Failed: " + server.Url("cdn") + "/" + settings.hashkey;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // back() needs at least one element, so this relies on Begin having shown a text before it
    // returns.
    while (view.shown.back() != failed && std::chrono::steady_clock::now() < deadline) {
        // Completed requests are handed to the router from this call, so without it the steps
        // would never move on.
        client->DispatchCompleted();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(view.shown.back(), failed);
    // Two fits the two routes that answer, game and notice; the stalled request must not count as
    // progress.
    EXPECT_EQ(view.steps, 2);
    EXPECT_FALSE(steps.IsFrameReady());
    EXPECT_FALSE(steps.IsDictionaryReady());
    // The client goes first, so no request is in progress when the server ends the handler that is
    // still holding its connection.
    client->Stop();
    server.Stop();
}

}  // namespace
