/*
 * Hosts one Flash movie in a WebKit view and carries commands and events between the program and
 * the player's page. A view comes to life through Create, or through CreateDetached followed by
 * Attach, and is registered with the shared engine before the page loads, because the engine finds
 * the movie's owner by its view. Scripts for the page wait in a list until the first load
 * finishes; calls into the movie wait in a queue of their own and are tried again until the movie
 * has registered the callback. Messages from the page come back through OnMessage, sorted by their
 * kind. Work that can finish after the control is gone reaches it through m_alive, which the
 * destructor clears.
 */
#include "platform/flash/ui/FlashView.h"

#include <webkit2/webkit2.h>

#include <algorithm>

#include "base/Log.h"
#include "base/Tick.h"
#include "base/string/WebAddress.h"
#include "platform/flash/InvokeXml.h"
#include "platform/flash/MovieHandOver.h"
#include "platform/flash/ScriptText.h"
#include "platform/flash/SocketCatchAll.h"
#include "platform/flash/ui/FlashServices.h"
#include "platform/flash/ui/HttpBridge.h"
#include "platform/ui/DefaultHandler.h"

namespace platform::flash {

namespace {

// The handler's registration and the detail of the "script-message-received" signal both use this
// name; if they differed, the page's messages would not arrive.
constexpr const char* kMessageChannel = "flashHost";
// A host call waits this long for the movie to register its callback before it is dropped.
constexpr uint32_t kCallWaitLimitMs = 60000;
// How often a waiting call asks again.
constexpr unsigned kCallRetryMs = 25;
// The size of a control started before its window: the player draws its first frames at this size.
constexpr int kDetachedWidth = 800;
constexpr int kDetachedHeight = 600;
// Deep enough for any value a movie hands over; cuts cyclic objects.
constexpr int kMaxValueDepth = 32;

// Gives empty text for undefined and null, which JavaScript would otherwise spell out as
// "undefined" and "null". The text from JavaScriptCore belongs to the caller, so it is copied and
// freed here.
std::string TextOf(JSCValue* value) {
    if (value == nullptr || jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
        return "";
    }
    char* text = jsc_value_to_string(value);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

// A property the object lacks reads as undefined and so becomes empty text. The getter hands over
// a reference, which is released here.
std::string PropertyText(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text = TextOf(value);
    g_clear_object(&value);
    return text;
}

// Converts a script value by testing its type, simple types first. Members are converted
// recursively with the depth raised by one: a container at depth 31 is still opened, one at depth
// 32 becomes undefined, while text, numbers and booleans at that depth still come through.
FlashValue ToFlashValue(JSCValue* value, int depth) {
    using Kind = FlashValue::Kind;
    if (jsc_value_is_string(value)) {
        return FlashValue::String(TextOf(value));
    }
    if (jsc_value_is_number(value)) {
        return FlashValue::Number(jsc_value_to_double(value));
    }
    if (jsc_value_is_boolean(value)) {
        return FlashValue::Boolean(jsc_value_to_boolean(value));
    }
    if (jsc_value_is_null(value)) {
        return FlashValue::Of(Kind::kNull);
    }
    // Arrays are tested before objects because a JavaScript array is an object too and would
    // otherwise be listed by its property names.
    if (jsc_value_is_array(value) && depth < kMaxValueDepth) {
        FlashValue array = FlashValue::Of(Kind::kArray);
        JSCValue* length = jsc_value_object_get_property(value, "length");
        const int count = jsc_value_to_int32(length);
        g_object_unref(length);
        for (int i = 0; i < count; ++i) {
            JSCValue* member = jsc_value_object_get_property_at_index(value, static_cast<guint>(i));
            // Members are named by their position, so ["a", "b"] becomes "0" with "a" and "1" with
            // "b".
            array.members.emplace_back(std::to_string(i), ToFlashValue(member, depth + 1));
            g_object_unref(member);
        }
        return array;
    }
    if (jsc_value_is_object(value) && depth < kMaxValueDepth) {
        FlashValue object = FlashValue::Of(Kind::kObject);
        gchar** names = jsc_value_object_enumerate_properties(value);
        for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
            JSCValue* member = jsc_value_object_get_property(value, *name);
            object.members.emplace_back(*name, ToFlashValue(member, depth + 1));
            g_object_unref(member);
        }
        g_strfreev(names);
        return object;
    }
    // Reached by undefined itself, by containers past the depth limit and by whatever matched no
    // test above.
    return FlashValue::Of(Kind::kUndefined);
}

}  // namespace

// One try of a host call: which callback, and the control (gone when the control is).
struct CFlashView::CallTry {
    // Points to a shared cell holding the control's address. An expired pointer and a cell holding
    // null both mean that the control is gone.
    std::weak_ptr<CFlashView*> owner;
    std::string name;
};

// A message as OnMessage receives it. The value is borrowed from the signal's result and must not
// be kept after the handler returns.
struct CFlashView::Message {
    std::string kind;
    JSCValue* value;  // the whole message object
};

CFlashView::CFlashView(FlashServices& services)
    : m_services(services),
      m_calls(kCallWaitLimitMs),
      m_http(std::make_unique<CHttpBridge>(services.Gate())),
      m_alive(std::make_shared<CFlashView*>(this)) {}

// Clears the shared cell first, so that a pending answer or crash notice finds no control. The
// handlers are disconnected before the view is destroyed; otherwise OnViewDestroyed would run on a
// control that is already being taken apart.
CFlashView::~CFlashView() {
    *m_alive = nullptr;
    // The white key's callback captures this control, so it is detached while the view is still
    // there.
    m_whiteKey.Detach();
    if (m_retryTimer != 0) {
        g_source_remove(m_retryTimer);
    }
    if (m_view != nullptr) {
        m_services.Engine().RemoveView(m_view);
        g_signal_handlers_disconnect_by_data(m_view, this);
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(m_view), this);
        // A control still detached owns the reference taken in CreateDetached and must end the
        // view itself. After Attach the window's container holds the view, and the control leaves
        // it there.
        if (m_detached) {
            gtk_widget_destroy(GTK_WIDGET(m_view));
            g_object_unref(m_view);
        }
    }
    if (m_offscreen != nullptr) {
        gtk_widget_destroy(m_offscreen);
    }
}

// Builds the view, connects its signals, queues the first scripts and starts loading the page. The
// view is returned in m_view with its floating reference, which the caller must place: Create
// through AttachWidget, CreateDetached by taking the reference itself.
bool CFlashView::StartView() {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    GtkWidget* widget =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_services.Engine().Context(),
                                "user-content-manager", content, nullptr));
    // The view keeps its own reference to the manager, so the pointer stays usable below after
    // this one is dropped.
    g_object_unref(content);
    if (widget == nullptr) {
        return false;
    }
    m_view = WEBKIT_WEB_VIEW(widget);
    if (!webkit_user_content_manager_register_script_message_handler(content, kMessageChannel)) {
        kolib::LogError(0, "flash: the web view refused the control's message channel");
    }
    g_signal_connect(content, (std::string("script-message-received::") + kMessageChannel).c_str(),
                     G_CALLBACK(OnScriptMessage), this);
    WebKitSettings* settings = webkit_web_view_get_settings(m_view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, TRUE);
    // A movie's sound has to start without a click in the page first.
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    const RenderingChoice& rendering = m_services.Engine().Rendering();
    if (!rendering.acceleratedCompositing) {
        // Without a GPU both would draw through software GL and read every picture back.
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
    }
    // With an alpha of zero, whatever the page leaves unpainted stays see-through.
    const GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(m_view, &clear);
    g_signal_connect(widget, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(widget, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(widget, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(widget, "destroy", G_CALLBACK(OnViewDestroyed), this);
    g_signal_connect(widget, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
    // Connected before the view's own handlers, so the filter decides first.
    g_signal_connect(widget, "button-press-event", G_CALLBACK(OnPointerSignal), this);
    g_signal_connect(widget, "button-release-event", G_CALLBACK(OnPointerSignal), this);
    g_signal_connect(widget, "motion-notify-event", G_CALLBACK(OnPointerSignal), this);
    // This has to come before the load below: the engine answers 404 to a view it does not know,
    // even for the page itself.
    m_services.Engine().AddView(m_view, this);

    // Queued before any movie can be, and the queue keeps its order, so the page knows how to draw
    // before it is told what to load.
    RunWhenReady("flashHost.setRendering(" + ScriptString(rendering.renderer) + ", " +
                 ScriptString(rendering.quality) + ")");
    // If the relay does not start, the page is not told of one here. The port list starts empty;
    // AllowSocketPort sends it again once there are ports.
    if (m_services.Relay().Start()) {
        RunWhenReady("flashHost.setSocketRelay(" + ScriptString(m_services.Relay().Prefix()) + ", [], " +
                     std::to_string(SocketCatchAll::kMailboxLength) + ")");
    }
    FollowShape();
    webkit_web_view_load_uri(m_view, CFlashEngine::PageAddress().c_str());
    return true;
}

// Makes the view directly inside a window. It fails if the control already has a view, and when
// the window does not take the widget it undoes the engine's registration, so that no entry is
// left for a view this control has given up.
bool CFlashView::Create(platform::ui::CTopWindow* parent, const platform::ui::Rect& bounds, int id,
                        bool visible) {
    if (m_view != nullptr || !StartView()) {
        return false;
    }
    if (!AttachWidget(parent, GTK_WIDGET(m_view), bounds, id, visible)) {
        m_services.Engine().RemoveView(m_view);
        m_view = nullptr;
        return false;
    }
    // StartView already did this, but before the widget was attached; the window's shape has to
    // take the control in now.
    FollowShape();
    return true;
}

// Starts the player before there is a window for it, so that a later Attach shows a page already
// under way. Movies and calls may be given to the control in between.
bool CFlashView::CreateDetached() {
    if (m_view != nullptr || !StartView()) {
        return false;
    }
    // Takes over the floating reference, so the view belongs to the control and outlives its
    // removal from the offscreen window.
    g_object_ref_sink(m_view);
    m_detached = true;
    // A web view outside any window is not shown, and the engine holds a page that is not shown back:
    // the player did not finish starting before its window came. A window drawn off the screen shows
    // the page to the engine alone, at a size the player lays out for.
    m_offscreen = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(m_offscreen), kDetachedWidth, kDetachedHeight);
    gtk_widget_set_size_request(GTK_WIDGET(m_view), kDetachedWidth, kDetachedHeight);
    gtk_container_add(GTK_CONTAINER(m_offscreen), GTK_WIDGET(m_view));
    gtk_widget_show_all(m_offscreen);
    RunWhenReady("flashHost.warm()");
    return true;
}

// Moves a detached view into its real window without reloading the page. It works for a control
// made by CreateDetached and succeeds once, since success clears m_detached.
bool CFlashView::Attach(platform::ui::CTopWindow* parent, const platform::ui::Rect& bounds, int id,
                        bool visible) {
    if (m_view == nullptr || !m_detached || parent == nullptr) {
        return false;
    }
    if (m_offscreen != nullptr) {
        // The reference taken by CreateDetached keeps the view alive between the two windows.
        gtk_container_remove(GTK_CONTAINER(m_offscreen), GTK_WIDGET(m_view));
        gtk_widget_destroy(m_offscreen);
        m_offscreen = nullptr;
    }
    // On failure m_detached and the control's reference both stay, so Attach can be tried again,
    // and the destructor still knows it has to destroy the view.
    if (!AttachWidget(parent, GTK_WIDGET(m_view), bounds, id, visible)) {
        return false;
    }
    m_detached = false;
    g_object_unref(m_view);  // the window's container holds it now
    FollowShape();
    return true;
}

void CFlashView::SetWhiteTransparent(bool on) {
    if (on == m_whiteTransparent) {
        return;
    }
    m_whiteTransparent = on;
    FollowShape();
}

// Brings the white key in line with the flag and the view, then has the window work out its shape
// again. It is called after a change of either the flag or the parent, and the IsAttached test
// keeps a repeated call from attaching twice.
void CFlashView::FollowShape() {
    if (!m_whiteTransparent || m_view == nullptr) {
        m_whiteKey.Detach();
    } else if (!m_whiteKey.IsAttached()) {
        m_whiteKey.Attach(m_view, [this] {
            if (GetParent() != nullptr) {
                GetParent()->UpdateShape();
            }
        });
    }
    if (GetParent() != nullptr) {
        GetParent()->UpdateShape();
    }
}

// Adds the parts of the control that belong to the window's shape. Without white transparency that
// is left to the base class; with it, the areas found by the white key are moved from the
// control's coordinates to those of its bounds.
void CFlashView::CollectShownAreas(std::vector<platform::ui::Rect>& areas) const {
    if (!m_whiteTransparent) {
        CControl::CollectShownAreas(areas);
        return;
    }
    if (!IsVisible()) {
        return;
    }
    // Until the first frame nothing of the movie is known to be shown: the control stays see-through
    // rather than showing a black screen where no compositor blends it. While nothing is shown its first
    // pixel stays in the shape: the toolkit draws nothing of a window that is shaped away whole, so the
    // movie's frames would never arrive to make the shape.
    const platform::ui::Rect bounds = GetBounds();
    if (m_whiteKey.Areas().empty()) {
        areas.push_back({bounds.x, bounds.y, 1, 1});
    }
    for (const platform::ui::Rect& run : m_whiteKey.Areas()) {
        // Cuts a run at the control's right edge. In a control at x 100 and 50 wide, a run from 40
        // to 70 is cut to 50 and added at x 140 with a width of 10. Runs that start below or to
        // the right of the control are left out.
        const int right = std::min(run.Right(), bounds.width);
        if (run.y < bounds.height && right > run.x) {
            areas.push_back({bounds.x + run.x, bounds.y + run.y, right - run.x, run.height});
        }
    }
}

// Offers pointer events to the filter before the web view handles them. TRUE ends the signal
// there, so the page does not see the event; without a filter everything passes.
int CFlashView::OnPointerSignal(WebKitWebView*, void* event, CFlashView* self) {
    if (!self->m_pointerFilter) {
        return FALSE;
    }
    const auto* any = static_cast<GdkEvent*>(event);
    switch (any->type) {
        // GTK sends the double-click event in addition to the ordinary presses, so a double click
        // reaches the filter as three presses.
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS:
            return self->m_pointerFilter(PointerEvent::kPress, static_cast<int>(any->button.button)) ? TRUE
                                                                                                     : FALSE;
        case GDK_BUTTON_RELEASE:
            return self->m_pointerFilter(PointerEvent::kRelease, static_cast<int>(any->button.button))
                       ? TRUE
                       : FALSE;
        case GDK_MOTION_NOTIFY:
            return self->m_pointerFilter(PointerEvent::kMove, 0) ? TRUE : FALSE;
        default:
            return FALSE;
    }
}

// Sends a script without asking for its result, so an error in it goes unnoticed here. It needs a
// view; RunWhenReady relies on m_pageReady for that, which is cleared when the view is destroyed.
void CFlashView::RunScript(const std::string& script) {
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

void CFlashView::RunWhenReady(const std::string& script) {
    if (m_pageReady) {
        RunScript(script);
    } else {
        m_scriptsBeforeReady.push_back(script);
    }
}

// Lets the first finished load through and no later one, so the waiting scripts are sent once.
void CFlashView::OnLoadChanged(WebKitWebView*, int event, CFlashView* self) {
    if (event == WEBKIT_LOAD_FINISHED && !self->m_pageReady) {
        self->OnPageReady();
    }
}

// The waiting scripts go first and the calls after them, so a movie's load command reaches the
// page before the calls meant for that movie.
void CFlashView::OnPageReady() {
    m_pageReady = true;
    for (const std::string& script : m_scriptsBeforeReady) {
        RunScript(script);
    }
    m_scriptsBeforeReady.clear();
    PumpCalls();
}

// Reads the movie and sends it to the page, or keeps its bytes for the page to fetch. False means
// that there is no view or that the stream could not be read; true does not mean that the movie
// started, which the page reports later with a "loaded" message.
bool CFlashView::LoadMovie(IMovieStream& stream) {
    if (m_view == nullptr) {
        return false;
    }
    std::vector<uint8_t> movie;
    if (!ReadMovieStream(stream, movie)) {
        kolib::LogError(0, "flash control %d: the movie stream is not a movie", GetId());
        return false;
    }
    // SWF data begins with FWS, CWS or ZWS. Other data is logged and still handed to the player.
    if (movie.size() < 8 ||
        !((movie[0] == 'F' || movie[0] == 'C' || movie[0] == 'Z') && movie[1] == 'W' && movie[2] == 'S')) {
        kolib::Log(kolib::kLogWarning, "flash control %d: the movie (%zu bytes) is not a SWF movie", GetId(),
                   movie.size());
    }
    // A new number for each load makes a late fetch of the previous movie fail in TakeMovie
    // instead of receiving the wrong bytes.
    ++m_movieSerial;
    m_playing = true;
    kolib::Log(kolib::kLogInfo, "flash control %d: loading a movie of %zu bytes", GetId(), movie.size());
    MovieHandOver handOver = HandOverMovie(m_movieSerial, movie);
    // The page fetches only a movie that did not travel with the command.
    m_movie = handOver.fetched ? std::move(movie) : std::vector<uint8_t>();
    RunWhenReady(handOver.script);
    // A detached control has no window to be shown in yet; there Attach is told whether to show
    // it.
    if (!m_detached && GetParent() != nullptr) {
        SetVisible(true);
    }
    return true;
}

// Hands the bytes to the engine when the page fetches "/movie/<serial>". They are moved out, so a
// second fetch of the same serial gets nothing, and neither does a serial that is not the latest.
bool CFlashView::TakeMovie(uint64_t serial, std::vector<uint8_t>& movie) {
    if (serial != m_movieSerial || m_movie.empty()) {
        return false;
    }
    movie = std::move(m_movie);
    // A vector that was moved from has no promised content; clearing it makes the emptiness test
    // above reliable.
    m_movie.clear();
    return true;
}

// Records the wish at once, even if the page is still loading and the script has to wait. Without
// a view nothing is recorded or sent.
void CFlashView::Play() {
    if (m_view != nullptr) {
        m_playing = true;
        RunWhenReady("flashHost.play()");
    }
}

void CFlashView::Stop() {
    if (m_view != nullptr) {
        m_playing = false;
        RunWhenReady("flashHost.stop()");
    }
}

// Keyboard input needs both steps: the toolkit's focus on the view, and the page passing it on
// within itself.
void CFlashView::Focus() {
    if (m_view != nullptr) {
        gtk_widget_grab_focus(GTK_WIDGET(m_view));
        RunWhenReady("flashHost.focus()");
    }
}

void CFlashView::SetMuted(bool muted) {
    if (m_view == nullptr || muted == m_muted) {
        return;
    }
    m_muted = muted;
    kolib::Log(kolib::kLogInfo, "flash control %d: sound %s", GetId(), muted ? "muted" : "on again");
    RunWhenReady(std::string("flashHost.setMuted(") + (muted ? "true" : "false") + ")");
}

// Lets the movie's sockets use a port from 1 to 65535; other numbers are ignored. The relay is
// told before the page, so the port is open to the movie by the time the page learns of it.
void CFlashView::AllowSocketPort(int port, std::function<int()> openInProcess) {
    if (port <= 0 || port > 65535) {
        return;
    }
    m_socketPorts.push_back(port);
    m_services.Relay().AllowPort(port, std::move(openInProcess));
    // The whole list goes out each time: after 8080 and then 9000 the page has been sent [8080]
    // and then [8080,9000].
    std::string ports = "[";
    for (size_t i = 0; i < m_socketPorts.size(); ++i) {
        ports += (i == 0 ? "" : ",") + std::to_string(m_socketPorts[i]);
    }
    ports += "]";
    RunWhenReady("flashHost.setSocketRelay(" + ScriptString(m_services.Relay().Prefix()) + ", " + ports +
                 ", " + std::to_string(SocketCatchAll::kMailboxLength) + ")");
}

std::string CFlashView::CallFunction(const std::string& invokeXml) {
    InvokeRequest request;
    if (m_view == nullptr || !ReadInvokeRequest(invokeXml, request)) {
        kolib::Log(kolib::kLogWarning, "flash control %d: a call without a function name was dropped",
                   GetId());
        return "";
    }
    // The call joins the queue even when it could go out at once, so it cannot overtake an earlier
    // one still waiting there.
    m_calls.Push(std::move(request), kolib::GetTickMs());
    PumpCalls();
    // The movie's answer would come later than this call returns; callers discard it.
    return "";
}

// Sends what the queue allows to be tried now. It runs when a call is made, when the page becomes
// ready, after a delivery and from the retry timer. Expired calls are dropped first, even while
// the page is still loading.
void CFlashView::PumpCalls() {
    for (const std::string& name : m_calls.DropExpired(kolib::GetTickMs())) {
        kolib::LogError(0, "flash control %d: the movie never registered %s; the call was dropped", GetId(),
                        name.c_str());
    }
    if (!m_pageReady) {
        return;
    }
    // The page runs the scripts in the order they are sent, so calls to callbacks the movie has reach it
    // in the order made, whatever waits for another callback.
    for (const InvokeRequest& call : m_calls.BeginTries()) {
        const std::string script =
            "flashHost.call(" + ScriptString(call.name) + ", " + ScriptArray(call.arguments) + ")";
        // The CallTry belongs to OnCallAnswered, which frees it whether or not the control still
        // exists.
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                            reinterpret_cast<GAsyncReadyCallback>(OnCallAnswered),
                                            new CallTry{m_alive, call.name});
    }
}

// Settles one try. The view's answer is collected and released before the control is looked up,
// since that has to happen even when the control is gone.
void CFlashView::OnCallAnswered(void* source, void* result, void* data) {
    std::unique_ptr<CallTry> attempt(static_cast<CallTry*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                 static_cast<GAsyncResult*>(result), &error);
    // Nothing but a boolean true counts as delivered. False, another type or a script error all
    // mean that the movie is not ready, and the call is tried again until it expires.
    const bool delivered = value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    g_clear_object(&value);
    g_clear_error(&error);
    const auto owner = attempt->owner.lock();
    CFlashView* self = owner ? *owner : nullptr;
    if (self == nullptr) {
        return;
    }
    if (delivered) {
        self->m_calls.OnDelivered(attempt->name);
        // The delivery may let a later call to the same callback go, so the queue is asked again
        // at once, without waiting for the timer.
        self->PumpCalls();
    } else {
        self->m_calls.OnNotReady(attempt->name);
        self->ScheduleRetry();
    }
}

// One timer serves all waiting calls, however many of them report not ready. At 25 ms a call gets
// at most about 2400 tries within its 60 seconds.
void CFlashView::ScheduleRetry() {
    if (m_retryTimer != 0) {
        return;
    }
    m_retryTimer = g_timeout_add(
        kCallRetryMs,
        [](gpointer data) -> gboolean {
            // The plain pointer holds because the destructor removes a pending timer. The id is
            // cleared before the pump: this source is about to end, and a new retry must be able
            // to start another.
            auto* self = static_cast<CFlashView*>(data);
            self->m_retryTimer = 0;
            self->PumpCalls();
            return G_SOURCE_REMOVE;
        },
        this);
}

// Passes on messages that are objects and ignores everything else. The value belongs to the
// signal's result, so it is not released here.
void CFlashView::OnScriptMessage(void*, void* result, CFlashView* self) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* value = webkit_javascript_result_get_js_value(static_cast<WebKitJavascriptResult*>(result));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (value == nullptr || !jsc_value_is_object(value)) {
        return;
    }
    self->OnMessage({PropertyText(value, "kind"), value});
}

// Acts on a message by its kind; an unknown kind does nothing. Values that go into the log are
// read as text, so a missing one shows as blank.
void CFlashView::OnMessage(const Message& message) {
    if (message.kind == "call") {
        std::vector<FlashValue> arguments;
        JSCValue* args = jsc_value_object_get_property(message.value, "args");
        // Converted as one list at depth 0, so the arguments themselves are at depth 1. If "args"
        // is not an array, the call goes on without arguments.
        if (args != nullptr && jsc_value_is_array(args)) {
            FlashValue list = ToFlashValue(args, 0);
            for (auto& member : list.members) {
                arguments.push_back(std::move(member.second));
            }
        }
        g_clear_object(&args);
        const std::string xml = BuildInvokeXml(PropertyText(message.value, "name"), arguments);
        if (m_onCall) {
            CallHandler handler = m_onCall;  // the handler may replace itself
            handler(xml);
        }
    } else if (message.kind == "fscommand") {
        if (m_onCommand) {
            // Copied for the same reason as the call handler above.
            CommandHandler handler = m_onCommand;
            handler(PropertyText(message.value, "command"), PropertyText(message.value, "args"));
        }
    } else if (message.kind == "loaded") {
        JSCValue* ok = jsc_value_object_get_property(message.value, "ok");
        const bool loaded = ok != nullptr && jsc_value_to_boolean(ok);
        g_clear_object(&ok);
        if (loaded) {
            m_playerRunning = true;
            kolib::Log(kolib::kLogInfo, "flash control %d: movie %s started", GetId(),
                       PropertyText(message.value, "serial").c_str());
            // A control that is detached or hidden must not take the keyboard from what the user
            // is working with.
            if (!m_detached && IsVisible()) {
                Focus();
            }
        } else {
            kolib::LogError(0, "flash control %d: the player could not start movie %s: %s", GetId(),
                            PropertyText(message.value, "serial").c_str(),
                            PropertyText(message.value, "error").c_str());
        }
    } else if (message.kind == "metadata") {
        // A movie of 550 by 400 at 24 frames reads "stage 550x400 at 24 frames per second".
        kolib::Log(kolib::kLogInfo, "flash control %d: stage %sx%s at %s frames per second", GetId(),
                   PropertyText(message.value, "width").c_str(),
                   PropertyText(message.value, "height").c_str(),
                   PropertyText(message.value, "frameRate").c_str());
    } else if (message.kind == "visibility") {
        JSCValue* hidden = jsc_value_object_get_property(message.value, "hidden");
        const bool isHidden = hidden != nullptr && jsc_value_to_boolean(hidden);
        g_clear_object(&hidden);
        kolib::Log(kolib::kLogInfo,
                   "flash control %d: page %s (frames drawn %s, repeats dropped %s, drawing calls left out "
                   "while hidden %s)",
                   GetId(), isHidden ? "hidden: the movie runs undrawn" : "shown again",
                   PropertyText(message.value, "drawn").c_str(),
                   PropertyText(message.value, "dropped").c_str(),
                   PropertyText(message.value, "hiddenCalls").c_str());
    } else if (message.kind == "audio") {
        JSCValue* resting = jsc_value_object_get_property(message.value, "resting");
        const bool isResting = resting != nullptr && jsc_value_to_boolean(resting);
        g_clear_object(&resting);
        kolib::Log(
            kolib::kLogInfo, "flash control %d: sound output %s (audio context %s, rests %s, wakes %s)",
            GetId(), isResting ? "resting: the movie is silent" : "playing again",
            PropertyText(message.value, "context").c_str(), PropertyText(message.value, "rests").c_str(),
            PropertyText(message.value, "wakes").c_str());
    } else if (message.kind == "gaveUp") {
        // The web process may still be running, but for the owner this ends the movie just as a
        // crash does.
        ReportCrash("the player gave up on the movie: " + PropertyText(message.value, "error"));
    } else if (message.kind == "log") {
        kolib::Log(kolib::kLogWarning, "flash control %d: %s", GetId(),
                   PropertyText(message.value, "text").c_str());
    }
}

// Decides where the view may go. FALSE leaves other kinds of decision, such as those about
// responses, to WebKit; TRUE means the decision was made here.
int CFlashView::OnDecidePolicy(WebKitWebView*, void* decision, int type, CFlashView* self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri != nullptr ? uri : "";
    // The exact page address may load, and only in the view itself; a new window for it is turned
    // down below.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && address == CFlashEngine::PageAddress()) {
        webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
        return TRUE;
    }
    // The control's page never goes elsewhere: a movie's getURL or navigateToURL opens web addresses
    // in the user's browser, as the Flash player outside a browser did.
    if (kolib::string::IsWebAddress(address)) {
        platform::ui::OpenWithDefaultHandler(address);
    } else {
        kolib::Log(kolib::kLogWarning,
                   "flash control %d: the movie asked to open %s; only web addresses are opened",
                   self->GetId(), address.c_str());
    }
    // Ignored in both cases: following the address would replace the player's page and end the
    // movie.
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

// Without a view, Play, Stop and Focus do nothing and the destructor skips its work on the view.
// Clearing m_pageReady also keeps scripts and waiting calls from being sent to a view that is
// gone.
void CFlashView::OnViewDestroyed(WebKitWebView* view, CFlashView* self) {
    // The window went first and took the web view with it.
    self->m_whiteKey.Detach();
    self->m_services.Engine().RemoveView(view);
    // The manager is a separate object that others may still hold, so its handlers have to be
    // removed separately from the view's.
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view), self);
    self->m_view = nullptr;
    self->m_pageReady = false;
    self->m_playerRunning = false;
}

void CFlashView::OnWebProcessTerminated(WebKitWebView*, int reason, CFlashView* self) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            self->ReportCrash("its web process went over its memory limit and was ended");
            break;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            self->ReportCrash("its web process was ended by the client");
            break;
        default:
            self->ReportCrash(
                "its web process died (crashed, or killed: the out-of-memory killer does that)");
            break;
    }
}

// Marks the player as stopped at once but tells the owner later, from the main loop. The callers
// are in the middle of a signal or a message, and the owner may destroy the control in its
// handler.
void CFlashView::ReportCrash(const std::string& cause) {
    if (m_crashed) {
        return;  // a player that gave up may lose its process afterwards: one end is told once
    }
    m_crashed = true;
    m_playerRunning = false;
    m_playing = false;
    kolib::LogError(0, "flash control %d: the player stopped: %s", GetId(), cause.c_str());
    // Carries the weak pointer rather than the control, which may be destroyed before the main
    // loop gets to the notice. The callback frees the pair.
    auto* pending = new std::pair<std::weak_ptr<CFlashView*>, std::string>(m_alive, cause);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            std::unique_ptr<std::pair<std::weak_ptr<CFlashView*>, std::string>> told(
                static_cast<std::pair<std::weak_ptr<CFlashView*>, std::string>*>(data));
            const auto owner = told->first.lock();
            CFlashView* self = owner ? *owner : nullptr;
            if (self != nullptr && self->m_onCrash) {
                CrashHandler handler = self->m_onCrash;  // the owner may destroy the control in it
                handler(told->second);
            }
            return G_SOURCE_REMOVE;
        },
        pending, nullptr);
}

int CFlashView::OnContextMenu(WebKitWebView*, void*, void*, void*, CFlashView*) {
    return TRUE;  // a Flash control shows no web page menu
}

}  // namespace platform::flash
