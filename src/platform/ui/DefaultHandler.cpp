#include "platform/ui/DefaultHandler.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>

#include "base/Log.h"

namespace platform::ui {

bool IsWebAddress(const std::string& address) {
    auto startsWith = [&address](const char* prefix) {
        const size_t n = std::char_traits<char>::length(prefix);
        if (address.size() <= n) {
            return false;
        }
        return std::equal(prefix, prefix + n, address.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    return startsWith("http://") || startsWith("https://");
}

bool OpenWithDefaultHandler(const std::string& address) {
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error) != FALSE;
    if (opened) {
        kolib::Log(kolib::kLogInfo, "opened with the default handler: %s", address.c_str());
    } else {
        kolib::Log(kolib::kLogWarning, "no default handler opened %s: %s", address.c_str(),
                   error != nullptr ? error->message : "unknown error");
    }
    g_clear_error(&error);
    return opened;
}

}  // namespace platform::ui
