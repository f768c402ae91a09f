#pragma once

#include <array>
#include <memory>
#include <string>

#include "config/Settings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/uitypes/Geometry.h"
#include "windows/GameLayout.h"
#include "windows/ui/GameHost.h"

namespace windows {

// A colour of the settings (a Windows colour value: red in the low byte) as 0xRRGGBB.
uint32_t RgbFromColourValue(int value);

// The game window's look, as the package gives it: the eight frame edges cut from the sprite sheet and
// stretched around the movie, the operator's logo and the title text in the title strip. It loads the
// pictures and paints them; where things go is GameLayout's, which state the window is in the window's.
class GameFrameSkin {
public:
    explicit GameFrameSkin(const config::Settings& settings);

    // Loads the sprite sheet and cuts the edge pictures; false without a sheet.
    bool LoadFrame(IGameHost& host);
    // Loads the logo; false without one.
    bool LoadLogo(IGameHost& host);
    // The title text shows from now on (the settings' title until the movie sets another).
    void ShowTitle();

    const EdgeSizes& Edges() const { return m_edges; }
    // A piece of the sprite sheet (the title-bar buttons' faces); null before LoadFrame.
    std::unique_ptr<platform::ui::CImage> Cut(const platform::ui::Rect& piece) const;
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }

    // Paints the frame for a window of `width` x `height` in `state`; nothing in full screen.
    void Paint(platform::ui::Canvas& canvas, DisplayState state, bool logoVisible, int width,
               int height) const;

private:
    const config::Settings& m_settings;
    std::unique_ptr<platform::ui::CImage> m_sheet;
    std::array<std::unique_ptr<platform::ui::CImage>, 8> m_edgeImages;
    EdgeSizes m_edges;
    std::unique_ptr<platform::ui::CImage> m_logo;
    platform::ui::Rect m_logoRect;
    std::string m_title;
    platform::ui::Point m_titlePosition;
    uint32_t m_titleColour = 0xFFFFFF;
    bool m_showTitle = false;
};

}  // namespace windows
