#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/uitypes/Geometry.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _GtkWidget GtkWidget;

namespace platform::flash {

// Draws a web view with its opaque white pixels made transparent, and keeps the areas the view then
// shows (neither transparent nor white) so its window can give everything else to what lies below.
//
// Every frame the view paints whole into an image of its own, which is keyed and then drawn in place of
// the view's own painting: the page's content is mostly composited by the engine, where page-side
// filters do not reach. The areas follow each frame; a change is reported once, after the frame.
class CWhiteKey {
public:
    using ChangeHandler = std::function<void()>;

    CWhiteKey();
    ~CWhiteKey();
    CWhiteKey(const CWhiteKey&) = delete;
    CWhiteKey& operator=(const CWhiteKey&) = delete;

    // Keys `view` (not owned; Detach before it goes); `onChange` runs when Areas changed.
    void Attach(WebKitWebView* view, ChangeHandler onChange);
    void Detach();
    bool IsAttached() const { return m_widget != nullptr; }

    // The shown areas of the last frame, in view coordinates; empty before the first frame.
    const std::vector<platform::ui::Rect>& Areas() const { return m_areas; }

private:
    static int OnDraw(GtkWidget* widget, cairo_t* cr, CWhiteKey* self);
    static int OnVisibility(GtkWidget* widget, void* event, CWhiteKey* self);
    void Draw(GtkWidget* widget, cairo_t* cr);
    void ReportChange();

    GtkWidget* m_widget = nullptr;
    ChangeHandler m_onChange;
    cairo_surface_t* m_frame = nullptr;
    std::vector<platform::ui::Rect> m_areas;
    unsigned m_changeSource = 0;
};

}  // namespace platform::flash
