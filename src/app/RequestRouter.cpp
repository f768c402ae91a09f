/*
 * Submits GET requests to the HTTP client and passes their answers to the updater or the loading
 * window. The router's address travels with each request as user data, which is how the static
 * callback gets back to the object. The recipient is looked up when the answer arrives, not when
 * the request is submitted.
 */
#include "app/RequestRouter.h"

#include <memory>

#include "app/SelfUpdater.h"
#include "base/Log.h"
#include "http/CurlHttpClient.h"
#include "http/CurlHttpResponse.h"

namespace app {

void CRequestRouter::SubmitRequest(int type, const std::string& url) {
    auto request = std::make_unique<http::CCurlHttpRequest>();
    request->url = url;
    request->method = http::kHttpGet;
    request->deliverOnWorker = false;
    request->saveToFile = false;
    request->requestType = type;
    request->maxBodyBytes = kMaxAnswerBytes;
    // This is a bare pointer, so the router must still exist when the callback runs.
    request->userData = this;
    request->callback = &CRequestRouter::OnHttpResponse;
    // The request is moved away here, so the log line uses the parameters instead of `request`.
    if (m_client == nullptr || m_client->AddRequest(std::move(request)) != 0) {
        kolib::Log(kolib::kLogWarning, "request %d for %s not taken: the HTTP client is not running", type,
                   url.c_str());
    }
}

void CRequestRouter::OnHttpResponse(void* userData, http::CCurlHttpResponse* response) {
    if (userData == nullptr || response == nullptr || !response->request) {
        return;
    }
    static_cast<CRequestRouter*>(userData)->Route(*response);
}

void CRequestRouter::Route(http::CCurlHttpResponse& response) {
    const http::CCurlHttpRequest& request = *response.request;
    const int type = request.requestType;
    if (type == kRequestVersionText || type == kRequestNewExecutable) {
        // Update answers stop in this branch even when no updater is set, so they cannot reach the
        // loading window.
        if (m_updater != nullptr) {
            m_updater->OnUpdateAnswer(type, response.ok, response.body.data(), response.body.size());
        }
        return;
    }
    if (m_prepare != nullptr) {
        m_prepare->OnPrepareResponse(type, response.ok, response.body.data(), response.body.size(),
                                     request.url);
    } else {
        kolib::Log(kolib::kLogInfo, "answer %d for %s dropped: no loading window", type, request.url.c_str());
    }
}

}  // namespace app
