#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "platform/uitypes/Geometry.h"

namespace windows {

// Control ids and numbers of the game window.
inline constexpr int kGameMovieId = 170;
inline constexpr int kGameLogoId = 300;
inline constexpr int kTitleButtonIdBase = 180;  // + the button record's type

// Title-bar button types.
inline constexpr int kButtonLink = 1;
inline constexpr int kButtonClose = 5;
inline constexpr int kButtonMaximise = 6;
inline constexpr int kButtonMinimise = 7;
inline constexpr int kButtonBossKey = 8;
inline constexpr int kButtonRestore = 10;
inline constexpr int kButtonSettingsMenu = 11;
inline constexpr int kButtonMovieLink = 12;
inline constexpr int kButtonHiddenLink = 13;

// The game window's three laid-out states. Minimised and hidden in the tray are not layouts.
enum class DisplayState { kNormal, kMaximised, kFullScreen };

// Sizes of the eight frame pictures, index 0 for edge image 1 (top-left corner) up to index 7 for edge
// image 8 (bottom-right corner).
struct EdgeSizes {
    std::array<int, 8> width{};
    std::array<int, 8> height{};

    // Wn and Hn with n as the edge image's number 1…8.
    int W(int n) const { return width[static_cast<size_t>(n - 1)]; }
    int H(int n) const { return height[static_cast<size_t>(n - 1)]; }
    // The title strip is as high as the top edge picture.
    int TitleStripHeight() const { return H(2); }
};

// The sizes from the settings' edgeImage picture numbers. A number that names no picture record gives
// an edge of size 0 (nothing is drawn there and nothing resizes by it) rather than a stray read.
EdgeSizes EdgeSizesFromSettings(const config::Settings& settings);

// One frame picture stretched onto its place, in client coordinates.
struct EdgePlacement {
    int image = 0;  // 1…8
    platform::ui::Rect rect;
};

// The frame pictures to draw for a client area of `width` × `height`, in drawing order: all eight
// in normal state, the top edge across the whole width when maximised, none in full screen.
std::vector<EdgePlacement> FrameEdges(const EdgeSizes& edges, DisplayState state, int width, int height);

// Where the movie goes in a window of `width` × `height` (client coordinates): inside the frame in
// normal state, below the title strip when maximised, the whole window in full screen.
platform::ui::Rect MovieRect(const EdgeSizes& edges, DisplayState state, int width, int height);

// A title-bar button's place in a window `windowWidth` wide. The record's x is measured from the
// window's right edge, inside the right frame edge unless maximised (no frame then); y from the top.
// The size is the picture's.
platform::ui::Rect TitleButtonRect(const config::GameButtonRecord& record,
                                   const config::PictureRecord& picture, const EdgeSizes& edges,
                                   bool maximised, int windowWidth);

// How a title-bar button is made from its record.
struct TitleButtonPlan {
    size_t record = 0;  // 0-based index of the gamebutton record
    int type = 0;
    int controlId = 0;
    std::string caption;
    unsigned captionColour = 0;
    // Its three pictures on the sprite sheet, `interval` pixels apart below each other.
    platform::ui::Rect normal, pressed, hover;
    // Only the link types carry the record's address; the others must not open anything.
    std::string url;
    bool startsHidden = false;  // type 13 waits for the movie to give it an address
};

// The buttons in record order; records whose image names no picture record make none.
std::vector<TitleButtonPlan> PlanTitleButtons(const config::Settings& settings);

// The logo's rectangle for a picture of the given size.
platform::ui::Rect LogoRect(const config::Settings& settings, int logoWidth, int logoHeight);

// The title text's top-left corner. The text is drawn in full from there, also when it is wider than
// the title rectangle of the settings.
platform::ui::Point TitleTextPosition(const config::Settings& settings);

// The window rectangle whose client area covers the primary screen from (0, 0): `window` and
// `client` are the current window and client rectangles in screen coordinates.
platform::ui::Rect FullScreenRect(const platform::ui::Rect& window, const platform::ui::Rect& client,
                                  int screenWidth, int screenHeight);

}  // namespace windows
