/*
 * Feeds finished HTTP answers to the request router and records where they end up. Answers for the
 * loading window go to a sink and answers about updates go to a real SelfUpdater, whose own
 * requests are recorded instead of sent. Recipients are registered halfway through the first test,
 * so it also shows what happens to answers that come earlier. The second test sends a request the
 * other way, to a client that was created but not started.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/RequestRouter.h"

#include "app/SelfUpdater.h"
#include "app/UpdateSignature.h"
#include "http/CurlHttpClient.h"
#include "http/CurlHttpResponse.h"
#include "support/ScopedLogCapture.h"

namespace {

// Stands in for the network: a request is only written down, so the test can compare its type and
// URL.
class CRecordingSubmitter : public app::IRequestSubmitter {
public:
    void SubmitRequest(int type, const std::string& url) override { requests.emplace_back(type, url); }
    std::vector<std::pair<int, std::string>> requests;
};

class CRecordingSink : public app::IPrepareAnswerSink {
public:
    void OnPrepareResponse(int type, bool ok, const uint8_t* body, size_t length,
                           const std::string& url) override {
        // The body is copied into the string, because the response that holds it is gone once
        // Deliver returns.
        answers.push_back(std::to_string(type) + (ok ? " ok " : " failed ") +
                          std::string(reinterpret_cast<const char*>(body), length) + " " + url);
    }
    std::vector<std::string> answers;
};

// Plays the part of the HTTP client: it builds a finished response and passes it to the static
// callback with the router as context. The response lives on this stack, so it may be used only
// during the call.
void Deliver(app::CRequestRouter& router, int type, bool ok, const std::string& body) {
    auto request = std::make_unique<http::CCurlHttpRequest>();
    // The request's fields are filled in first, since the response takes ownership of it below.
    request->requestType = type;
    request->url = "http://x/" + std::to_string(type);
    http::CCurlHttpResponse response(std::move(request));
    response.ok = ok;
    response.body.assign(body.begin(), body.end());
    app::CRequestRouter::OnHttpResponse(&router, &response);
}

}  // namespace

TEST(RequestRouter, RoutesByTypeAndDropsAnswersWithoutRecipient) {
    app::CRequestRouter router(nullptr);
    Deliver(router, 1, true, "dropped: no loading window yet");
    Deliver(router, 6, true, "9.9");  // dropped: no updater

    CRecordingSubmitter updaterRequests;
    app::SelfUpdaterSettings settings;
    settings.server = "u";
    settings.exeUrl = "/new";
    settings.version = "1.0";
    settings.programPath = "/opt/g/Launcher";
    std::string privateKey;
    ASSERT_TRUE(app::GenerateSigningKeyPair(privateKey, settings.publicKeyPem));  // else nothing is fetched
    app::SelfUpdaterActions actions = app::DefaultSelfUpdaterActions();
    actions.probeFolder = [](const std::string&) { return 0; };  // a folder the update could be written to
    app::SelfUpdater updater(settings, updaterRequests, actions);
    CRecordingSink sink;
    // The two answers above are not kept for later: neither shows up in the lists compared at the
    // end.
    router.SetUpdater(&updater);
    router.SetPrepareSink(&sink);

    Deliver(router, 2, true, "A=1");
    Deliver(router, 5, false, "");
    Deliver(router, 6, true, "1.1");  // newer: the updater asks for the executable
    // The second entry has two spaces in a row because the failed answer has an empty body.
    EXPECT_EQ(sink.answers, (std::vector<std::string>{"2 ok A=1 http://x/2", "5 failed  http://x/5"}));
    // No port was set in the settings, and the URL carries 80.
    EXPECT_EQ(updaterRequests.requests, (std::vector<std::pair<int, std::string>>{{7, "http://u:80/new"}}));
    app::CRequestRouter::OnHttpResponse(&router, nullptr);  // nothing to route: ignored
}

TEST(RequestRouter, AClientThatIsNotRunningTakesNothing) {
    auto client = http::CCurlHttpClient::Create();
    ASSERT_NE(client, nullptr);
    app::CRequestRouter router(client.get());
    CRecordingSink sink;
    router.SetPrepareSink(&sink);
    std::vector<std::string> logged;
    {
        testing_support::CScopedLogCapture log;
        router.SubmitRequest(1, "http://127.0.0.1:1/x");  // not started: refused without harm
        // Gives the client its chance to hand over completed requests. The refused one must not
        // come out as an answer.
        client->DispatchCompleted();
        logged = log.Texts();
    }
    EXPECT_TRUE(sink.answers.empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("request 1 for http://127.0.0.1:1/x not taken"), std::string::npos) << logged[0];
}
