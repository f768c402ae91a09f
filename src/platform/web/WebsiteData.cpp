#include "platform/web/WebsiteData.h"

#include <webkit2/webkit2.h>

#include "base/Log.h"
#include "platform/flash/FlashEngine.h"

namespace platform::web {

namespace {

void Clear(WebKitWebContext* context) {
    WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context);
    webkit_website_data_manager_clear(
        manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                          &error)) {
                kolib::Log(kolib::kLogWarning, "web data: not all could be removed: %s", error->message);
                g_error_free(error);
            } else {
                kolib::Log(kolib::kLogInfo, "web data: removed");
            }
        },
        nullptr);
}

}  // namespace

void ClearWebsiteData() {
    Clear(webkit_web_context_get_default());
    Clear(platform::flash::CFlashEngine::Instance().Context());
}

}  // namespace platform::web
