/*
 * Embeds a WebKitGTK view as a control and turns the engine's signals into calls to its owner's
 * handlers. Create() makes the widget and connects the signals; a navigation then passes the
 * policy decision, the commit and the finish, and each stage calls its own receivers. An abandoned
 * load sets a flag that keeps its finish quiet, and the death of the web process leads to a reload
 * from the main loop. Receivers are called through copies, as they may change the handlers while
 * running. Without a widget, the methods that work on the engine do nothing or return an empty
 * value.
 */
#include "platform/web/WebView.h"

#include <webkit2/webkit2.h>

#include "base/Log.h"
#include "base/Tick.h"
#include "base/string/WebAddress.h"
#include "platform/ui/DefaultHandler.h"
#include "platform/ui/GtkMessageBox.h"
#include "platform/ui/TopWindow.h"
#include "platform/web/WebsiteData.h"

namespace platform::web {

CWebView::~CWebView() {
    // A queued reload holds a bare pointer to this object and must not run after it is gone.
    if (m_crashReload != 0) {
        g_source_remove(m_crashReload);
    }
    if (Widget() != nullptr) {
        // The signals carry this object as their data, and the widget may live on while others
        // hold references to it.
        g_signal_handlers_disconnect_by_data(Widget(), this);
    }
}

WebKitWebView* CWebView::View() const {
    return Widget() != nullptr ? WEBKIT_WEB_VIEW(Widget()) : nullptr;
}

// The web context can only be given while the view is constructed, hence g_object_new() with the
// property. The signals are connected last, so a view that could not be attached never calls back
// into this object.
bool CWebView::Create(platform::ui::CTopWindow* parent, const platform::ui::Rect& bounds, int id,
                      bool visible) {
    // The pages keep their cookies and storage between runs (see WebsiteData).
    GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", PageContext(), nullptr));
    if (widget == nullptr) {
        return false;
    }
    WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    // Without developer extras the pages offer no web inspector.
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    if (!AttachWidget(parent, widget, bounds, id, visible)) {
        return false;
    }
    g_signal_connect(widget, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(widget, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(widget, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(widget, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(widget, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
    return true;
}

void CWebView::OnWebProcessTerminated(WebKitWebView*, int reason, CWebView* self) {
    // The time of this death, cut to 32 bits, goes to the crash record, whose answer chooses
    // between asking the user and reloading at once.
    const bool ask = self->m_crashes.OnCrash(static_cast<uint32_t>(kolib::GetTickMs())) ==
                     platform::sys::CrashResponse::kAsk;
    const char* cause = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went over its memory limit"
                        : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "was ended by the client"
                                                                           : "died (crashed, or killed)";
    kolib::LogError(0, "web view %d: the web process of %s %s; %s", self->GetId(), self->CurrentUrl().c_str(),
                    cause, ask ? "it died soon after the last time: asking" : "loading the page again");
    // From the main loop: the engine is still telling of the process's end, and a question runs a loop.
    if (self->m_crashReload == 0) {
        // One idle call at most is pending: a further death before it runs is logged but queues
        // nothing, and the first choice stands. The choice is made by picking one of two
        // functions, as the idle call's only argument is the view.
        self->m_crashReload = g_idle_add(ask ? static_cast<GSourceFunc>([](gpointer data) -> gboolean {
                                             auto* view = static_cast<CWebView*>(data);
                                             // Cleared first, as the source ends with this call:
                                             // the destructor must not remove a spent id, and a
                                             // death while the question is open can queue the next
                                             // reload.
                                             view->m_crashReload = 0;
                                             view->ReloadAfterCrash(true);
                                             return G_SOURCE_REMOVE;
                                         })
                                             : static_cast<GSourceFunc>([](gpointer data) -> gboolean {
                                                   auto* view = static_cast<CWebView*>(data);
                                                   view->m_crashReload = 0;
                                                   view->ReloadAfterCrash(false);
                                                   return G_SOURCE_REMOVE;
                                               }),
                                         self);
    }
}

// Runs from the idle call, when the widget may already be gone. The question appears only with
// `ask` set, and declining leaves the page as it is.
void CWebView::ReloadAfterCrash(bool ask) {
    if (View() == nullptr) {
        return;
    }
    if (ask && !platform::ui::AskOkCancel(GetParent(), "The page stopped unexpectedly again.\nLoad it again?",
                                          GetParent() != nullptr ? GetParent()->GetTitle() : "")) {
        return;
    }
    webkit_web_view_reload(View());
}

void CWebView::Navigate(const std::string& url) {
    if (WebKitWebView* view = View()) {
        webkit_web_view_load_uri(view, url.c_str());
    }
}

// The engine has no address before the first load; that null becomes an empty string.
std::string CWebView::CurrentUrl() const {
    const char* uri = View() != nullptr ? webkit_web_view_get_uri(View()) : nullptr;
    return uri != nullptr ? uri : "";
}

// Tokens count up and are not reused after a removal, so an old token cannot remove a newer
// listener.
int CWebView::AddNavigateCompleteListener(UrlHandler listener) {
    const int token = m_nextToken++;
    m_navigateComplete.emplace_back(token, std::move(listener));
    return token;
}

void CWebView::RemoveNavigateCompleteListener(int token) {
    std::erase_if(m_navigateComplete, [token](const auto& entry) { return entry.first == token; });
}

// Applies to every address and to subframes too. At user level a page's own rules win over normal
// declarations, so a rule that must override the page needs !important.
void CWebView::AddUserStyleSheet(const std::string& css) {
    if (WebKitWebView* view = View()) {
        WebKitUserStyleSheet* sheet =
            webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view), sheet);
        // The content manager keeps its own reference, so the one from the constructor is
        // released.
        webkit_user_style_sheet_unref(sheet);
    }
}

// Injected into subframes as well, at document start, so it runs before the page's own scripts. A
// page already loaded gets it only when it loads again.
void CWebView::AddUserScript(const std::string& script) {
    if (WebKitWebView* view = View()) {
        WebKitUserScript* user =
            webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), user);
        webkit_user_script_unref(user);
    }
}

// Clears everything added through both methods above; what a script has already done to the loaded
// page stays.
void CWebView::RemoveUserContent() {
    if (WebKitWebView* view = View()) {
        WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
        webkit_user_content_manager_remove_all_style_sheets(manager);
        webkit_user_content_manager_remove_all_scripts(manager);
    }
}

int CWebView::OnDecidePolicy(WebKitWebView* /*view*/, void* decision, int type, CWebView* self) {
    // Links with a new-window target and window.open() arrive here. No second view is made: a web
    // address goes to the desktop's default handler, and other addresses are only logged.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string address = uri != nullptr ? uri : "";
        if (kolib::string::IsWebAddress(address)) {
            platform::ui::OpenWithDefaultHandler(address);
        } else {
            kolib::Log(kolib::kLogWarning,
                       "web view %d: a page asked to open %s; only web addresses are opened", self->GetId(),
                       address.c_str());
        }
        // The engine must do nothing more with the request in either case; TRUE tells it that the
        // decision has been made here.
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string address = uri != nullptr ? uri : "";
        kolib::Log(kolib::kLogInfo, "web view %d: before navigate %s", self->GetId(), address.c_str());
        // The receiver may close windows; keep the decision alive until it has been made.
        g_object_ref(decision);
        if (self->m_beforeNavigate) {
            // A copy, so the function stays alive if the receiver replaces the handler or destroys
            // this view. After the call `self` is not touched again.
            UrlHandler handler = self->m_beforeNavigate;
            handler(address);
        }
        // The receiver is told of the navigation but cannot refuse it: the load always goes ahead.
        webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
        g_object_unref(decision);
        return TRUE;
    }
    return FALSE;  // responses: the engine's default
}

void CWebView::OnLoadChanged(WebKitWebView* view, int event, CWebView* self) {
    const char* uri = webkit_web_view_get_uri(view);
    const std::string address = uri != nullptr ? uri : "";
    if (event == WEBKIT_LOAD_STARTED) {
        // A new load starts with a clean flag, so an earlier cancellation cannot silence its
        // finish.
        self->m_loadSuperseded = false;
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        kolib::Log(kolib::kLogInfo, "web view %d: navigate complete %s", self->GetId(), address.c_str());
        // The listeners may add or remove entries while they run, which would invalidate the loop
        // over the member. Such changes count from the next commit.
        const auto listeners = self->m_navigateComplete;
        for (const auto& entry : listeners) {
            entry.second(address);
        }
    } else if (event == WEBKIT_LOAD_FINISHED) {
        // The engine also reports a finish after a failed load. For an abandoned one the flag is
        // used up here and the page-complete handler is not called.
        if (self->m_loadSuperseded) {
            self->m_loadSuperseded = false;
            return;
        }
        kolib::Log(kolib::kLogInfo, "web view %d: page complete %s", self->GetId(), address.c_str());
        if (self->m_pageComplete) {
            UrlHandler handler = self->m_pageComplete;
            handler(address);
        }
    }
}

int CWebView::OnLoadFailed(WebKitWebView* /*view*/, int /*event*/, char* uri, void* error, CWebView* self) {
    const auto* failure = static_cast<GError*>(error);
    // Neither error is a real failure: the load was cancelled, as when another navigation replaces
    // it, or a policy decision interrupted it, as when it becomes a download. Example: B replaces
    // A, A fails as cancelled and sets the flag, A's finish is swallowed, and B's finish is
    // reported.
    if (g_error_matches(failure, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(failure, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        self->m_loadSuperseded = true;
        return FALSE;
    }
    kolib::Log(kolib::kLogWarning, "web view %d: loading %s failed: %s", self->GetId(),
               uri != nullptr ? uri : "", failure != nullptr ? failure->message : "unknown error");
    return FALSE;  // the engine shows its error page, which then completes
}

int CWebView::OnContextMenu(WebKitWebView* /*view*/, void* /*menu*/, void* /*event*/, void* /*hit*/,
                            CWebView* self) {
    // TRUE stops the engine from showing its menu, so the menu appears only while m_contextMenu is
    // set.
    return self->m_contextMenu ? FALSE : TRUE;
}

}  // namespace platform::web
