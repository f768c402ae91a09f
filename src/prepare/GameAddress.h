#pragma once

#include <optional>
#include <string>

namespace prepare {

// The game address of a launcher page's navigation: none when `header` (the `gameheader` setting) does
// not occur in `url`; the rest after the header when the url starts with it; the whole url when the
// header occurs further in. An empty header occurs at the start of every url.
std::optional<std::string> GameAddressFromUrl(const std::string& url, const std::string& header);

}  // namespace prepare
