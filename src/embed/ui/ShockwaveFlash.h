#pragma once

#include <cstdint>
#include <string>

#include "platform/flash/ui/FlashServices.h"
#include "platform/flash/ui/FlashView.h"
#include "platform/ui/TopWindow.h"
#include "platform/uitypes/Geometry.h"

namespace embed {

// The Flash control of a window: a child control that plays a movie. Its events reach the parent
// window's IFlashEventSink with the control id.
class CShockwaveFlash {
public:
    // `services` (not owned) must outlive the control.
    explicit CShockwaveFlash(platform::flash::FlashServices& services) : m_view(services) {}

    // Creates the control as a child of `parent` (which receives the events when it implements
    // IFlashEventSink). `windowName` names the control for the window system. False when no player
    // can start.
    bool Create(const std::string& windowName, bool visible, const platform::ui::Rect& bounds,
                platform::ui::CTopWindow* parent, int controlId);
    // Starts the player before its window exists (see Adopt).
    bool CreateWarm();
    // Moves a control made by CreateWarm into `parent`, as Create would have placed it.
    bool Adopt(bool visible, const platform::ui::Rect& bounds, platform::ui::CTopWindow* parent,
               int controlId);
    bool IsCreated() const { return m_view.IsStarted(); }

    void Play() { m_view.Play(); }
    void Stop() { m_view.Stop(); }
    bool IsPlaying() const { return m_view.IsPlaying(); }
    // Calls the movie with the invoke XML `request`; answers the movie's answer, which this control
    // cannot wait for: always empty.
    std::string CallFunction(const std::string& request) { return m_view.CallFunction(request); }

    platform::flash::CFlashView& Control() { return m_view; }

private:
    void RouteEvents(platform::ui::CTopWindow* parent, int controlId);
    platform::flash::CFlashView m_view;
};

// Loads the movie of `length` bytes into `control` from memory and starts it (the bytes may go once
// this returns). False when the control was not created or did not take the movie.
bool LoadMovieFromMemory(CShockwaveFlash* control, const uint8_t* bytes, uint32_t length);

// Reads the enciphered game frame at `path`, deciphers it with `key` and loads it into `control`.
// A failed deciphering shows "load game main engineer error"; a missing, empty or short file answers
// false without a message. The deciphered movie lives in memory only.
bool LoadGameFrame(CShockwaveFlash* control, const std::string& path, const char* key);

}  // namespace embed
