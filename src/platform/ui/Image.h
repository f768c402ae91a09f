#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/uitypes/Geometry.h"

namespace platform::ui {

// A picture in memory: a 32-bit image surface with premultiplied alpha that windows and controls paint
// from. Owns its surface.
class CImage {
public:
    // Decodes PNG (or any format the image loader knows) from bytes; null when they cannot be decoded.
    static std::unique_ptr<CImage> Decode(const uint8_t* data, size_t size);
    // A fully transparent picture of the given size; null for an empty size.
    static std::unique_ptr<CImage> Create(int width, int height);
    // Takes over a surface reference (null answers null).
    static std::unique_ptr<CImage> Adopt(cairo_surface_t* surface);

    ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    cairo_surface_t* Surface() const { return m_surface; }

    // Copies the rectangle at (x, y) of width x height into a new picture of the same format. Parts that
    // lie outside this picture come out transparent. Null for an empty size.
    std::unique_ptr<CImage> Crop(int x, int y, int width, int height) const;

    // A copy in which every opaque pixel of colour `rgb` (0xRRGGBB) is fully transparent: a colour-keyed
    // picture whose key colour is see-through and lets clicks through.
    std::unique_ptr<CImage> WithColourTransparent(uint32_t rgb) const;

    // A picture of the same size, opaque black wherever this picture's colour (alpha taken out) is not
    // `rgb` and transparent where it is: a mask made from a colour-keyed picture. Null for an empty picture.
    std::unique_ptr<CImage> OpaqueWhereNot(uint32_t rgb) const;

    // The alpha values, row after row (width * height bytes).
    std::vector<unsigned char> Alpha() const;
    // The colour at a pixel as 0xAARRGGBB with the alpha taken out again; 0 outside the picture.
    uint32_t PixelAt(int x, int y) const;

private:
    explicit CImage(cairo_surface_t* surface);
    cairo_surface_t* m_surface;
    int m_width;
    int m_height;
};

// The bitmap crop: a new picture copied out of `source`; the caller owns it.
std::unique_ptr<CImage> CropBitmap(const CImage& source, int x, int y, int width, int height);

}  // namespace platform::ui
