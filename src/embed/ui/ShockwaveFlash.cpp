/*
 * Ties a Flash view to its parent window and feeds movies to it. A control gets its player through
 * Create, or through CreateWarm followed by Adopt; both ways end in RouteEvents, which forwards
 * the view's calls, commands and crashes to the parent. Loading needs a started control, and
 * LoadGameFrame passes its deciphered bytes through LoadMovieFromMemory, so both kinds of movie
 * start alike.
 */
#include "embed/ui/ShockwaveFlash.h"

#include "base/Log.h"
#include "embed/FlashEvents.h"
#include "embed/FlashMemoryStream.h"
#include "embed/GameFrameFile.h"

namespace embed {

bool CShockwaveFlash::Create(const std::string& windowName, bool visible, const platform::ui::Rect& bounds,
                             platform::ui::CTopWindow* parent, int controlId) {
    if (!m_view.Create(parent, bounds, controlId, visible)) {
        kolib::LogError(0, "flash control %d (%s): no player could start", controlId, windowName.c_str());
        return false;
    }
    RouteEvents(parent, controlId);
    return true;
}

// No event handlers are set here; Adopt routes them once a parent is known.
bool CShockwaveFlash::CreateWarm() {
    return m_view.CreateDetached();
}

bool CShockwaveFlash::Adopt(bool visible, const platform::ui::Rect& bounds, platform::ui::CTopWindow* parent,
                            int controlId) {
    if (!m_view.Attach(parent, bounds, controlId, visible)) {
        return false;
    }
    RouteEvents(parent, controlId);
    return true;
}

void CShockwaveFlash::RouteEvents(platform::ui::CTopWindow* parent, int controlId) {
    // A null parent, or one without the interface, gives a null sink, and the handlers are
    // cleared. Otherwise they keep this plain pointer, so the parent must live as long as events
    // can arrive.
    auto* sink = dynamic_cast<IFlashEventSink*>(parent);
    if (sink == nullptr) {
        m_view.SetCallHandler(nullptr);
        m_view.SetCommandHandler(nullptr);
        m_view.SetCrashHandler(nullptr);
        return;
    }
    m_view.SetCallHandler(
        [sink, controlId](const std::string& request) { sink->OnFlashCall(controlId, request); });
    m_view.SetCommandHandler([sink, controlId](const std::string& command, const std::string& args) {
        sink->OnFSCommand(controlId, command, args);
    });
    m_view.SetCrashHandler(
        [sink, controlId](const std::string& cause) { sink->OnFlashCrash(controlId, cause); });
}

bool LoadMovieFromMemory(CShockwaveFlash* control, const uint8_t* bytes, uint32_t length) {
    if (control == nullptr || !control->IsCreated()) {
        return false;
    }
    FlashMemoryStream stream(bytes, length);
    // The control reads the whole stream before this returns; Play starts it as the control's load does.
    if (!control->Control().LoadMovie(stream)) {
        return false;
    }
    control->Play();
    return true;
}

bool LoadGameFrame(CShockwaveFlash* control, const std::string& path, const char* key) {
    return ReadGameFrame(path, key, [control](const uint8_t* movie, size_t length) {
        // The loader takes a 32-bit length: without this test, 4294967306 bytes would be cast to
        // 10.
        if (length > UINT32_MAX) {
            kolib::LogError(0, "game frame: a movie of %zu bytes is too large for the Flash control", length);
            return false;
        }
        return LoadMovieFromMemory(control, movie, static_cast<uint32_t>(length));
    });
}

}  // namespace embed
