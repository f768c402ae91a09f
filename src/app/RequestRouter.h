#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/RequestSubmitter.h"
#include "prepare/IPrepareAnswerSink.h"

namespace http {
class CCurlHttpClient;
class CCurlHttpResponse;
}  // namespace http

namespace app {

class SelfUpdater;

using prepare::IPrepareAnswerSink;

// The application's side of the HTTP client: submits GET requests whose answers come back through the
// completion dispatch, and routes each answer by its type: 6 and 7 to the self-updater, every other
// type to the loading window. An answer whose recipient does not exist (yet, or any more) is dropped.
class CRequestRouter : public IRequestSubmitter {
public:
    // The largest answer taken (the game frame and a new executable are the large ones): the HTTP client
    // lets a slow transfer run as long as it moves, so its size is what bounds it.
    static constexpr size_t kMaxAnswerBytes = 256 * 1024 * 1024;

    ~CRequestRouter() override = default;
    // `client` (not owned; null: there is none, and no request is taken) carries the requests and must
    // outlive every request submitted here.
    explicit CRequestRouter(http::CCurlHttpClient* client) : m_client(client) {}

    void SubmitRequest(int type, const std::string& url) override;

    void SetUpdater(SelfUpdater* updater) { m_updater = updater; }
    void SetPrepareSink(IPrepareAnswerSink* sink) { m_prepare = sink; }

    // The completion callback of every request submitted here; `userData` is the router.
    static void OnHttpResponse(void* userData, http::CCurlHttpResponse* response);

protected:
    // Hands one answer to its recipient.
    virtual void Route(http::CCurlHttpResponse& response);

private:
    http::CCurlHttpClient* m_client;
    SelfUpdater* m_updater = nullptr;
    IPrepareAnswerSink* m_prepare = nullptr;
};

}  // namespace app
