#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/flash/FlashValue.h"
#include "platform/flash/MovieStream.h"
#include "platform/flash/PendingCalls.h"
#include "platform/flash/ui/WhiteKey.h"
#include "platform/ui/Control.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkWidget GtkWidget;

namespace platform::flash {

class CHttpBridge;
class FlashServices;

// The Flash control: a child control that plays one Flash movie at a time with Ruffle inside a web view.
// Ruffle and the control's page come from memory through the control's own address scheme; so does the
// movie, which is read from a stream and never written to disk.
//
// The movie's ExternalInterface calls arrive as the control's invoke XML and its fscommands as command
// and arguments, on the user-interface thread, in the order the movie made them. The movie's call
// returns at once with no value: the page cannot wait for the host's answer. A host-to-movie call
// (CallFunction) waits until the movie has registered its callback, and only for that: see CPendingCalls.
//
// The control can start before its window exists (CreateDetached, then Attach): the player is then
// already running when the window opens.
class CFlashView : public platform::ui::CControl {
public:
    using CallHandler = std::function<void(const std::string& invokeXml)>;
    using CommandHandler = std::function<void(const std::string& command, const std::string& args)>;
    enum class PointerEvent { kPress, kRelease, kMove };
    // Sees each press, release (with the button: 1 left, 2 middle, 3 right) and move over the control
    // before the movie does; true keeps the event from the movie.
    using PointerFilter = std::function<bool(PointerEvent event, int button)>;
    // Told once when the player ended for good: its web process died (killed, out of memory, crashed) or
    // the player gave up on the movie. `cause` says which, for the log. Called from the main loop, never
    // from inside the control's own calls: the owner may destroy the control in it.
    using CrashHandler = std::function<void(const std::string& cause)>;

    // `services` (not owned) must outlive the control.
    explicit CFlashView(FlashServices& services);
    ~CFlashView() override;

    // Creates the control in `parent`; false when the web view or the player cannot start.
    bool Create(platform::ui::CTopWindow* parent, const platform::ui::Rect& bounds, int id, bool visible);
    // Creates the control without a window and starts the player with an empty movie.
    bool CreateDetached();
    // Places a control made by CreateDetached into `parent`.
    bool Attach(platform::ui::CTopWindow* parent, const platform::ui::Rect& bounds, int id, bool visible);
    bool IsStarted() const { return m_view != nullptr; }
    // The player runs (it has started a movie, the empty one of CreateDetached included).
    bool IsPlayerRunning() const { return m_playerRunning; }

    // Reads the movie from `stream` as the Flash control does and starts it, replacing any movie before
    // it. False when the control was not created or the stream is not a movie stream.
    bool LoadMovie(IMovieStream& stream);

    void Play();
    void Stop();
    bool IsPlaying() const { return m_playing; }

    // Calls a callback of the movie from the host's invoke XML (read leniently: see ReadInvokeRequest).
    // The call is delivered asynchronously; the answer is always empty.
    std::string CallFunction(const std::string& invokeXml);

    // The movie's sockets to 127.0.0.1 or localhost at `port` reach that service: through a connection
    // `openInProcess` makes inside the process (it answers a descriptor the relay then owns, or -1), or,
    // without it, through the port itself.
    void AllowSocketPort(int port, std::function<int()> openInProcess = {});

    void SetCallHandler(CallHandler handler) { m_onCall = std::move(handler); }
    void SetCommandHandler(CommandHandler handler) { m_onCommand = std::move(handler); }

    // Gives the movie the keyboard.
    void Focus();

    void SetPointerFilter(PointerFilter filter) { m_pointerFilter = std::move(filter); }
    void SetCrashHandler(CrashHandler handler) { m_onCrash = std::move(handler); }
    // The player ended for good (see CrashHandler): the control shows nothing and plays nothing more.
    bool HasCrashed() const { return m_crashed; }

    // Silences the movie, or gives it its sound back; the movie plays on either way.
    void SetMuted(bool muted);

    // White is transparent: the movie's white pixels become see-through, and the window shows and takes
    // clicks only where the movie draws something else, following the movie as it changes. The parent
    // window needs per-pixel transparency (see WindowOptions) for the see-through part to blend; without
    // a compositor the window's shape alone cuts the white away. May be set before or after Create.
    void SetWhiteTransparent(bool on);
    bool IsWhiteTransparent() const { return m_whiteTransparent; }
    void CollectShownAreas(std::vector<platform::ui::Rect>& areas) const override;

    // Called by the control's address scheme (see FlashEngine): hands over the bytes of the movie with
    // this serial once; the control keeps no copy afterwards.
    bool TakeMovie(uint64_t serial, std::vector<uint8_t>& movie);
    CHttpBridge& HttpBridge() { return *m_http; }

private:
    struct Message;
    struct CallTry;
    bool StartView();
    void RunScript(const std::string& script);
    void RunWhenReady(const std::string& script);
    void OnPageReady();
    void OnMessage(const Message& message);
    void PumpCalls();
    void ScheduleRetry();
    static void OnScriptMessage(void* manager, void* result, CFlashView* self);
    static void OnLoadChanged(WebKitWebView* view, int event, CFlashView* self);
    static int OnDecidePolicy(WebKitWebView* view, void* decision, int type, CFlashView* self);
    static int OnContextMenu(WebKitWebView* view, void* menu, void* event, void* hit, CFlashView* self);
    static void OnViewDestroyed(WebKitWebView* view, CFlashView* self);
    static void OnWebProcessTerminated(WebKitWebView* view, int reason, CFlashView* self);
    // Notes the end of the player and tells the owner from the main loop.
    void ReportCrash(const std::string& cause);
    static void OnCallAnswered(void* source, void* result, void* data);
    static int OnPointerSignal(WebKitWebView* view, void* event, CFlashView* self);
    void FollowShape();

    FlashServices& m_services;
    WebKitWebView* m_view = nullptr;  // owned through its widget (a reference while detached)
    bool m_detached = false;
    GtkWidget* m_offscreen = nullptr;  // holds the view while detached
    bool m_pageReady = false;
    std::vector<std::string> m_scriptsBeforeReady;
    bool m_playing = false;
    bool m_playerRunning = false;
    uint64_t m_movieSerial = 0;
    std::vector<uint8_t> m_movie;  // a movie to be fetched, until the page has (see MovieHandOver)
    CPendingCalls m_calls;
    unsigned m_retryTimer = 0;
    std::vector<int> m_socketPorts;
    CallHandler m_onCall;
    CommandHandler m_onCommand;
    PointerFilter m_pointerFilter;
    CrashHandler m_onCrash;
    bool m_crashed = false;
    bool m_muted = false;
    bool m_whiteTransparent = false;
    CWhiteKey m_whiteKey;
    std::unique_ptr<CHttpBridge> m_http;
    // Answers of the page arrive after a delay; they find this object through a token that dies with it.
    std::shared_ptr<CFlashView*> m_alive;
};

}  // namespace platform::flash
