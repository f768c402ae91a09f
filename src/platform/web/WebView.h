#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/sys/CrashPolicy.h"
#include "platform/ui/Control.h"

typedef struct _WebKitWebView WebKitWebView;

namespace platform::web {

// A web page area of a window: a child control that shows one page. It reports, in this order for a
// navigation: before-navigate (the page is about to go to an address; the navigation goes on), navigate
// complete (the new document is committed) and page complete (the page and everything in it has
// loaded, or failed to). A load that is dropped because another navigation replaced it completes
// nothing.
//
// Links that a page opens in a new window go to the desktop's default handler, http and https
// addresses only. A page whose web process dies (killed, out of memory, crashed) is loaded again; when
// it died soon after the last time, the user is asked first (see CCrashPolicy).
class CWebView : public platform::ui::CControl {
public:
    using UrlHandler = std::function<void(const std::string& url)>;

    CWebView() = default;
    ~CWebView() override;

    bool Create(platform::ui::CTopWindow* parent, const platform::ui::Rect& bounds, int id, bool visible);
    void Navigate(const std::string& url);
    std::string CurrentUrl() const;

    // The owner's events (one receiver each).
    void SetBeforeNavigateHandler(UrlHandler handler) { m_beforeNavigate = std::move(handler); }
    void SetPageCompleteHandler(UrlHandler handler) { m_pageComplete = std::move(handler); }

    // Listeners of navigate complete; the answer identifies the listener for removal.
    int AddNavigateCompleteListener(UrlHandler listener);
    void RemoveNavigateCompleteListener(int token);

    // Tailoring of the pages this view shows (every frame of them).
    void SetContextMenuEnabled(bool enabled) { m_contextMenu = enabled; }
    bool IsContextMenuEnabled() const { return m_contextMenu; }
    void AddUserStyleSheet(const std::string& css);
    void AddUserScript(const std::string& script);
    void RemoveUserContent();

    WebKitWebView* View() const;

private:
    static int OnDecidePolicy(WebKitWebView* view, void* decision, int type, CWebView* self);
    static void OnLoadChanged(WebKitWebView* view, int event, CWebView* self);
    static int OnLoadFailed(WebKitWebView* view, int event, char* uri, void* error, CWebView* self);
    static int OnContextMenu(WebKitWebView* view, void* menu, void* event, void* hit, CWebView* self);
    static void OnWebProcessTerminated(WebKitWebView* view, int reason, CWebView* self);
    void ReloadAfterCrash(bool ask);

    UrlHandler m_beforeNavigate;
    UrlHandler m_pageComplete;
    std::vector<std::pair<int, UrlHandler>> m_navigateComplete;
    int m_nextToken = 1;
    bool m_contextMenu = true;
    bool m_loadSuperseded = false;
    platform::sys::CCrashPolicy m_crashes;
    unsigned m_crashReload = 0;  // the main loop's source that reloads a page whose process died
};

}  // namespace platform::web
