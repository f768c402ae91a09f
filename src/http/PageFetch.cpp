/*
 * Makes one blocking libcurl transfer on a handle of its own and gathers the body in a local
 * buffer through the write callback. The address is checked before a handle is made. A curl error,
 * including a body over the limit, is logged and gives no value, so a partly received page is not
 * returned.
 */
#include "http/PageFetch.h"

#include <curl/curl.h>

#include <memory>

#include "base/Log.h"
#include "base/string/WebAddress.h"

namespace http {

namespace {

struct Body {
    std::string text;
    size_t limit = 0;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const size_t bytes = size * count;
    // The limit is inclusive: with 1000 allowed and 900 held, a chunk of 100 bytes is kept and one
    // of 101 ends the transfer.
    if (body->text.size() + bytes > body->limit) {
        return 0;  // too long for a small page: curl ends the transfer with a write error
    }
    body->text.append(data, bytes);
    return bytes;
}

}  // namespace

std::optional<std::string> FetchPage(const std::string& url, long timeoutMs, size_t maxBytes) {
    if (!kolib::string::IsWebAddress(url)) {
        return std::nullopt;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        return std::nullopt;
    }
    Body body;
    body.limit = maxBytes;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Turns a status of 400 or above into a curl error, so a server's error page is not taken for
    // the text.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        kolib::Log(kolib::kLogWarning, "page %s: %s", url.c_str(), curl_easy_strerror(result));
        return std::nullopt;
    }
    return body.text;
}

}  // namespace http
