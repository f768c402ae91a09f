#pragma once

#include <memory>
#include <string>
#include <vector>

#include "http/CurlHttpRequest.h"

namespace http {

// The answer to one request, made by the worker; it owns its request, so both go together.
class CCurlHttpResponse {
public:
    explicit CCurlHttpResponse(std::unique_ptr<CCurlHttpRequest> forRequest)
        : request(std::move(forRequest)) {}
    virtual ~CCurlHttpResponse() = default;

    std::unique_ptr<CCurlHttpRequest> request;
    bool ok = false;            // the transfer completed and the HTTP status was exactly 200
    std::vector<uint8_t> body;  // everything the server sent as body, in order
    int status = 0;             // the HTTP status, 0 when there was none
    std::string errorText;      // why a bad answer is bad
    bool bodyTooLarge = false;  // the body passed the request's maxBodyBytes (the answer is not ok)
};

}  // namespace http
