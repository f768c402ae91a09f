/*
 * Holds pictures as cairo image surfaces and derives new ones by decoding, cropping and colour
 * keying. New surfaces pass through Adopt, which turns a failed one into null, so a CImage has a
 * surface that was valid when adopted. Operations leave the source picture's pixels as they are
 * and return a new picture or plain values. Code that touches pixels directly has to keep cairo
 * informed: flush before reading, mark dirty after writing.
 */
#include "platform/ui/Image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

namespace platform::ui {

// Takes over the caller's reference without checking it; Adopt does that first. The pixel methods
// read four bytes per pixel, so the surface must be a 32-bit image surface.
CImage::CImage(cairo_surface_t* surface)
    : m_surface(surface),
      m_width(cairo_image_surface_get_width(surface)),
      m_height(cairo_image_surface_get_height(surface)) {}

CImage::~CImage() {
    cairo_surface_destroy(m_surface);
}

std::unique_ptr<CImage> CImage::Adopt(cairo_surface_t* surface) {
    if (surface == nullptr) {
        return nullptr;
    }
    // Cairo reports a failed creation through an error surface, not null. The reference is used up
    // in this case too, so the caller must not release it.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<CImage>(new CImage(surface));
}

std::unique_ptr<CImage> CImage::Create(int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // A new image surface starts cleared to transparent black.
    return Adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

// Feeds all bytes to the loader at once and paints the decoded pixbuf onto a new surface, which
// converts it to premultiplied ARGB.
std::unique_ptr<CImage> CImage::Decode(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0) {
        return nullptr;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    const bool written = gdk_pixbuf_loader_write(loader, data, size, &error);
    g_clear_error(&error);
    // The loader must be closed before its last reference goes, even after a failed write. Closing
    // also reports data that ends too early, so both results have to be good.
    const bool closed = gdk_pixbuf_loader_close(loader, &error);
    g_clear_error(&error);
    std::unique_ptr<CImage> image;
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr) {
        const int width = gdk_pixbuf_get_width(pixbuf);
        const int height = gdk_pixbuf_get_height(pixbuf);
        image = Create(width, height);
        if (image) {
            cairo_t* cr = cairo_create(image->m_surface);
            gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
            // SOURCE copies the pixels with their alpha instead of blending them over the surface.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(image->m_surface);
        }
    }
    // The pixbuf belongs to the loader, so the loader is released only after painting.
    g_object_unref(loader);
    return image;
}

std::unique_ptr<CImage> CImage::Crop(int x, int y, int width, int height) const {
    std::unique_ptr<CImage> part = Create(width, height);
    if (!part) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(part->m_surface);
    // Shifting the source by (-x, -y) brings its pixel (x, y) to (0, 0): with x = 10, source
    // column 10 lands in column 0. Outside the source cairo supplies transparent pixels.
    cairo_set_source_surface(cr, m_surface, -x, -y);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(part->m_surface);
    return part;
}

std::unique_ptr<CImage> CImage::WithColourTransparent(uint32_t rgb) const {
    std::unique_ptr<CImage> copy = Crop(0, 0, m_width, m_height);
    if (!copy) {
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(copy->m_surface);
    const int stride = cairo_image_surface_get_stride(copy->m_surface);
    // The key is given full alpha: 0xFF00FF becomes 0xFFFF00FF, while half-transparent magenta is
    // stored as 0x80800080 and stays.
    const uint32_t key = 0xFF000000u | (rgb & 0xFFFFFFu);
    for (int row = 0; row < m_height; ++row) {
        // Rows are stride bytes apart, which may be more than width * 4.
        auto* pixels = reinterpret_cast<uint32_t*>(data + static_cast<long>(row) * stride);
        for (int column = 0; column < m_width; ++column) {
            if (pixels[column] == key) {  // premultiplied: only an opaque pixel matches exactly
                pixels[column] = 0;
            }
        }
    }
    cairo_surface_mark_dirty(copy->m_surface);
    return copy;
}

std::unique_ptr<CImage> CImage::OpaqueWhereNot(uint32_t rgb) const {
    std::unique_ptr<CImage> mask = Create(m_width, m_height);
    if (!mask) {
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(mask->m_surface);
    const int stride = cairo_image_surface_get_stride(mask->m_surface);
    for (int row = 0; row < m_height; ++row) {
        auto* pixels = reinterpret_cast<uint32_t*>(data + static_cast<long>(row) * stride);
        for (int column = 0; column < m_width; ++column) {
            // PixelAt gives 0 for a fully transparent pixel, so such a pixel counts as black: it
            // becomes opaque in the mask unless `rgb` is black.
            if ((PixelAt(column, row) & 0xFFFFFFu) != (rgb & 0xFFFFFFu)) {
                pixels[column] = 0xFF000000u;
            }
        }
    }
    cairo_surface_mark_dirty(mask->m_surface);
    return mask;
}

std::vector<unsigned char> CImage::Alpha() const {
    std::vector<unsigned char> alpha(static_cast<size_t>(m_width) * m_height);
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    for (int row = 0; row < m_height; ++row) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<long>(row) * stride);
        for (int column = 0; column < m_width; ++column) {
            // ARGB32 pixels are native-endian 32-bit values, so the shift finds alpha on any byte
            // order. The result is packed without the surface's row padding.
            alpha[static_cast<size_t>(row) * m_width + column] =
                static_cast<unsigned char>(pixels[column] >> 24);
        }
    }
    return alpha;
}

uint32_t CImage::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return 0;
    }
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + static_cast<long>(y) * stride)[x];
    const uint32_t a = pixel >> 24;
    // Colour is lost at zero alpha, and the division below would fail.
    if (a == 0) {
        return 0;
    }
    // Undoes the premultiplication, with a / 2 added to round to nearest. For 0x80400000 alpha is
    // 128 and red 64: (64 * 255 + 64) / 128 = 128, giving 0x80800000. A premultiplied channel is
    // at most a, so the result stays within 255.
    auto channel = [a](uint32_t value) { return (value * 255 + a / 2) / a; };
    return (a << 24) | (channel((pixel >> 16) & 0xFF) << 16) | (channel((pixel >> 8) & 0xFF) << 8) |
           channel(pixel & 0xFF);
}

std::unique_ptr<CImage> CropBitmap(const CImage& source, int x, int y, int width, int height) {
    return source.Crop(x, y, width, height);
}

}  // namespace platform::ui
