#include "platform/ui/DefaultHandler.h"

#include <gio/gio.h>

#include "base/Log.h"

namespace platform::ui {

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
