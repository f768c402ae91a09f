#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/uitypes/Geometry.h"

typedef struct _cairo cairo_t;

namespace platform::ui {

// What windows and controls paint with: the surface of a window, a control or a picture, in whole
// pixels from its top-left corner. Colours are 0xRRGGBB. A clip or offset lasts until the matching Pop,
// and whatever is still pushed is popped when the canvas goes; nothing else a drawing call does outlasts it.
class Canvas {
public:
    // Paints on the toolkit's context of a window or control (the platform layer makes these).
    explicit Canvas(cairo_t* context);
    // How the edges of shapes, text and scaled pictures meet the pixel grid.
    enum class Edges {
        kSmooth,      // antialiased
        kPixelExact,  // every pixel wholly painted or not at all (compositions whose alpha becomes a shape)
    };
    // Paints on a picture; what was painted is in the picture once the canvas is gone.
    explicit Canvas(CImage& picture, Edges edges = Edges::kSmooth);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // How a picture's pixels combine with what is under them.
    enum class Blend {
        kOver,  // see-through where the picture is
        kCopy,  // the picture's pixels replace what was there, alpha included
    };

    // Fills a rectangle.
    void Fill(const Rect& area, uint32_t rgb);
    // A one-pixel line just inside `area`'s edges; `dotted` alternates one pixel on, one off.
    void Frame(const Rect& area, uint32_t rgb, bool dotted = false);
    // A one-pixel line through the centres of the pixels at `points`, in order.
    void Line(std::initializer_list<Point> points, uint32_t rgb);
    // A disc with its centre and radius in pixels, filled and, with `ringWidth` above zero, ringed.
    void Disc(double centreX, double centreY, double radius, uint32_t fill, double ringWidth, uint32_t ring);
    // A filled polygon through `corners`.
    void Polygon(std::initializer_list<Point> corners, uint32_t rgb);

    // The picture with its top-left at (x, y).
    void Picture(const CImage& picture, int x, int y, Blend blend = Blend::kOver);
    // The picture stretched over `area`; with `mask`, only where the mask is opaque, the mask laid over the
    // picture pixel for pixel and stretched with it.
    void StretchedPicture(const CImage& picture, const Rect& area, Blend blend = Blend::kOver,
                          const CImage* mask = nullptr);
    // The picture repeated over `area`, its first copy's top-left at `origin`.
    void TiledPicture(const CImage& picture, const Rect& area, Point origin);

    // One line of text with its top-left at (x, y); with `background`, its box is filled first. Answers
    // the box the text took.
    Rect Text(const std::string& text, const FontSpec& font, int x, int y, uint32_t colour,
              const uint32_t* background = nullptr);
    // One line of text centred in `box`.
    void CentredText(const std::string& text, const FontSpec& font, const Rect& box, uint32_t colour);

    // Limits painting to `area` (within any clip already pushed) until the matching Pop.
    void PushClip(const Rect& area);
    // Moves the origin by (dx, dy) until the matching Pop: a child painted in its own coordinates.
    void PushOffset(int dx, int dy);
    // Ends the last PushClip or PushOffset.
    void Pop();

private:
    cairo_t* m_context;
    bool m_owned;
    CImage* m_picture = nullptr;
    int m_pushed = 0;
};

}  // namespace platform::ui
