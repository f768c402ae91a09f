#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace http {

class CCurlHttpResponse;

// Receives an answer. The answer and its request stay owned by the client: the callback neither deletes
// nor keeps them. The body is not terminated; its length is the vector's size.
using HttpCallback = void (*)(void* userData, CCurlHttpResponse* response);

// libcurl's transfer progress callback (CURLOPT_XFERINFOFUNCTION); a non-zero answer aborts.
using HttpProgressFunction = int (*)(void* userData, int64_t downloadTotal, int64_t downloadNow,
                                     int64_t uploadTotal, int64_t uploadNow);

// Turns a good body into the bytes stored at localPath, in place. It runs on the file writer's thread
// after the callback has seen the body as it came, so it must not touch anything but `body`.
using BodyFileEncoder = void (*)(std::vector<uint8_t>& body);

// How a request is sent. A request made without choosing is kHttpUnset, which the worker refuses
// (answered at once, not ok): nothing runs on what a reused handle kept from an earlier request.
enum HttpMethod : int { kHttpGet = 0, kHttpPost = 1, kHttpUnset = 2 };

// One transfer to make. The caller fills it and hands it to CCurlHttpClient::AddRequest, which owns it
// from then on and deletes it together with its answer.
class CCurlHttpRequest {
public:
    virtual ~CCurlHttpRequest() = default;

    bool deliverOnWorker = false;    // call the callback on the worker thread right after the transfer
    bool saveToFile = true;          // after the callback, write a good body to localPath
    HttpMethod method = kHttpUnset;  // kHttpGet or kHttpPost; anything else is answered at once, not ok
    std::string url;
    std::vector<uint8_t> postData;
    void* userData = nullptr;
    HttpCallback callback = nullptr;
    HttpProgressFunction progress = nullptr;  // POST only; gets userData
    std::vector<std::string> headerLines;     // complete lines, "Name: value"
    std::string localPath;                    // where a saved body goes
    // When set, localPath is relative to this directory and is written below it without following a
    // link; otherwise only the file's own name is (its directory is made and trusted as it is).
    std::string fileRoot;
    BodyFileEncoder encodeForFile = nullptr;  // null: the body is stored as it came
    // A body longer than this fails the transfer (not ok) and is not kept; 0 means no limit.
    size_t maxBodyBytes = 0;
    // The whole transfer's time, redirects included, in milliseconds; 0 means none beyond the client's
    // stall limit (a body that trickles a byte now and then would go on for ever).
    long timeLimitMs = 0;
    int requestType = 0;  // the caller's routing code
    std::string tag;
    int values[3] = {0, 0, 0};
};

}  // namespace http
