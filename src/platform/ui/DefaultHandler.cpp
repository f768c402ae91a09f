/*
 * Launches the desktop's default application for an address through GIO, using a launch context
 * stripped of the variables that NamesSetForOwnEngine lists, and logs the outcome.
 */
#include "platform/ui/DefaultHandler.h"

#include <gio/gio.h>

#include "base/Log.h"
#include "platform/ui/OwnEngineEnvironment.h"

namespace platform::ui {

bool OpenWithDefaultHandler(const std::string& address) {
    // The handler starts with the user's environment, without what the program set for its own engine.
    GAppLaunchContext* context = g_app_launch_context_new();
    // Unsetting a name on the context affects only the launched process; this program's own
    // environment stays unchanged.
    for (const std::string& name : NamesSetForOwnEngine()) {
        g_app_launch_context_unsetenv(context, name.c_str());
    }
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(address.c_str(), context, &error) != FALSE;
    g_object_unref(context);
    if (opened) {
        kolib::Log(kolib::kLogInfo, "opened with the default handler: %s", address.c_str());
    } else {
        kolib::Log(kolib::kLogWarning, "no default handler opened %s: %s", address.c_str(),
                   error != nullptr ? error->message : "unknown error");
    }
    // Runs after the log call, which still reads the message; a null error is accepted.
    g_clear_error(&error);
    return opened;
}

}  // namespace platform::ui
