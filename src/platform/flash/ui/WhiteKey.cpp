#include "platform/flash/ui/WhiteKey.h"

#include <webkit2/webkit2.h>

#include "platform/flash/ShownPixels.h"

namespace platform::flash {

CWhiteKey::CWhiteKey() = default;

CWhiteKey::~CWhiteKey() {
    Detach();
}

void CWhiteKey::Attach(WebKitWebView* view, ChangeHandler onChange) {
    Detach();
    m_widget = GTK_WIDGET(view);
    m_onChange = std::move(onChange);
    // Connected before the view's own handlers: this one draws the view and stops theirs.
    g_signal_connect(m_widget, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(m_widget, "visibility-notify-event", G_CALLBACK(OnVisibility), this);
    gtk_widget_queue_draw(m_widget);
}

void CWhiteKey::Detach() {
    if (m_changeSource != 0) {
        g_source_remove(m_changeSource);
        m_changeSource = 0;
    }
    if (m_widget != nullptr) {
        g_signal_handlers_disconnect_by_data(m_widget, this);
        gtk_widget_queue_draw(m_widget);
        m_widget = nullptr;
    }
    if (m_frame != nullptr) {
        cairo_surface_destroy(m_frame);
        m_frame = nullptr;
    }
    m_onChange = nullptr;
    m_areas.clear();
}

int CWhiteKey::OnDraw(GtkWidget* widget, cairo_t* cr, CWhiteKey* self) {
    self->Draw(widget, cr);
    return TRUE;
}

int CWhiteKey::OnVisibility(GtkWidget* /*widget*/, void* /*event*/, CWhiteKey* /*self*/) {
    // Where no compositor runs, the window's shape covers only what the view shows; with nothing shown
    // yet the view counts as hidden behind it, and the engine would stop drawing the movie that makes
    // the shape. Whether the view is seen is the shape's business here, not the engine's.
    return TRUE;
}

void CWhiteKey::Draw(GtkWidget* widget, cairo_t* cr) {
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (width <= 0 || height <= 0) {
        return;
    }
    if (m_frame == nullptr || cairo_image_surface_get_width(m_frame) != width ||
        cairo_image_surface_get_height(m_frame) != height) {
        if (m_frame != nullptr) {
            cairo_surface_destroy(m_frame);
        }
        m_frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    // The whole view, whatever part of it is being redrawn: the shown areas are the whole view's.
    cairo_t* frame = cairo_create(m_frame);
    cairo_set_operator(frame, CAIRO_OPERATOR_CLEAR);
    cairo_paint(frame);
    cairo_set_operator(frame, CAIRO_OPERATOR_OVER);
    GTK_WIDGET_GET_CLASS(widget)->draw(widget, frame);
    cairo_destroy(frame);

    cairo_surface_flush(m_frame);
    uint8_t* pixels = cairo_image_surface_get_data(m_frame);
    const int stride = cairo_image_surface_get_stride(m_frame);
    KeyOutWhite(pixels, width, height, stride);
    std::vector<platform::ui::Rect> areas = ShownRuns(pixels, width, height, stride);
    cairo_surface_mark_dirty(m_frame);

    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, m_frame, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);

    if (areas != m_areas) {
        m_areas = std::move(areas);
        // The window reshapes after this frame, not while it is being drawn.
        if (m_changeSource == 0) {
            m_changeSource = g_idle_add(
                [](gpointer data) -> gboolean {
                    auto* self = static_cast<CWhiteKey*>(data);
                    self->m_changeSource = 0;
                    self->ReportChange();
                    return G_SOURCE_REMOVE;
                },
                this);
        }
    }
}

void CWhiteKey::ReportChange() {
    if (m_onChange) {
        ChangeHandler handler = m_onChange;
        handler();
    }
}

}  // namespace platform::flash
