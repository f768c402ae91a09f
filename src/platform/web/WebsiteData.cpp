#include "platform/web/WebsiteData.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Log.h"

namespace platform::web {

namespace {

std::optional<platform::sys::WebDataFolders>& Folders() {
    static std::optional<platform::sys::WebDataFolders> folders;
    return folders;
}

// The web contexts made by NewWebContext that are still alive, with their kind: what cleaning reaches.
struct MadeContext {
    WebKitWebContext* context;
    std::string kind;
};
std::vector<MadeContext>& MadeContexts() {
    static std::vector<MadeContext> made;
    return made;
}

void Forget(gpointer /*data*/, GObject* gone) {
    auto& made = MadeContexts();
    made.erase(std::remove_if(made.begin(), made.end(),
                              [gone](const MadeContext& m) { return G_OBJECT(m.context) == gone; }),
               made.end());
}

// What "clean the web cache" removes: caches only, never what a site or a movie saved.
constexpr auto kCacheData =
    static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE);

void ClearCaches(WebKitWebContext* context, const std::string& kind) {
    WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context);
    // The kind travels with the request: the context may be gone by the time the answer comes.
    webkit_website_data_manager_clear(
        manager, kCacheData, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<std::string> which(static_cast<std::string*>(data));
            GError* error = nullptr;
            if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                          &error)) {
                kolib::Log(kolib::kLogWarning, "web cache (%s): not all could be removed: %s", which->c_str(),
                           error->message);
                g_error_free(error);
            } else {
                kolib::Log(kolib::kLogInfo, "web cache (%s): removed", which->c_str());
            }
        },
        new std::string(kind));
}

WebKitWebContext* MakeWebContext(const char* kind) {
    const auto& folders = Folders();
    if (!folders) {
        return webkit_web_context_new_ephemeral();
    }
    const std::string data = folders->data + "/" + kind;
    const std::string cache = folders->cache + "/" + kind;
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    // Cookies are kept only in memory unless told where to go; a player expects to stay logged in.
    const std::string cookies = data + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    return context;
}

}  // namespace

void SetWebDataFolders(const platform::sys::WebDataFolders& folders) {
    Folders() = folders;
    kolib::Log(kolib::kLogInfo, "web data in %s, web cache in %s", folders.data.c_str(),
               folders.cache.c_str());
}

WebKitWebContext* NewWebContext(const char* kind) {
    WebKitWebContext* context = MakeWebContext(kind);
    MadeContexts().push_back({context, kind});
    g_object_weak_ref(G_OBJECT(context), Forget, nullptr);
    return context;
}

WebKitWebContext* PageContext() {
    static WebKitWebContext* context = NewWebContext("pages");
    return context;
}

void ClearWebsiteData() {
    PageContext();
    for (const MadeContext& made : MadeContexts()) {
        ClearCaches(made.context, made.kind);
    }
}

}  // namespace platform::web
