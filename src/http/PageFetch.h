#pragma once

#include <optional>
#include <string>

namespace http {

// Fetches a small text page at once (on the calling thread): http and https only, redirects included,
// at most `maxBytes` of body, and never longer than `timeoutMs`. No value when the address is not a web
// address, the server cannot be reached, answers with an error status or runs out of time.
std::optional<std::string> FetchPage(const std::string& url, long timeoutMs, size_t maxBytes = 64 * 1024);

}  // namespace http
