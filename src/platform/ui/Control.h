#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "platform/ui/TopWindow.h"
#include "platform/uitypes/Geometry.h"
#include "platform/uitypes/Keys.h"

typedef struct _GtkWidget GtkWidget;

namespace platform::ui {

// Lets the display tests look at a control's native widget; nothing else outside the layer may.
class CWidgetAccess;

// A child control of a top-level window, placed at a pixel rectangle and known by its control id.
// Destroying the object destroys its widget.
class CControl {
public:
    CControl() = default;
    virtual ~CControl();
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    int GetId() const { return m_id; }
    CTopWindow* GetParent() const { return m_parent; }
    bool IsCreated() const { return m_widget != nullptr; }
    Rect GetBounds() const { return m_bounds; }

    void SetVisible(bool visible);
    // Moves and sizes the control within its window.
    void SetBounds(const Rect& bounds);
    bool IsVisible() const;
    void DestroyControl();

    // Lets presses through everywhere but on `areas` (control coordinates). The shape needs the native
    // window: before the control is realized nothing is applied and the answer is false, so the caller
    // applies it again later (e.g. at the first paint).
    bool SetInputShape(const std::vector<Rect>& areas);
    // The size the control asks its parent for, in place of the one it was created with.
    void SetPreferredSize(int width, int height);

    // Adds what of the control the user sees and can click, in window coordinates, for the window's shape:
    // by default the whole control while it is visible.
    virtual void CollectShownAreas(std::vector<Rect>& areas) const;

    // The parent window is going away first (CTopWindow calls this).
    void DetachFromParent() { m_parent = nullptr; }

protected:
    // The native widget, for the platform's control classes that drive it.
    GtkWidget* Widget() const { return m_widget; }
    // Places `widget` into the parent's surface and takes it over.
    bool AttachWidget(CTopWindow* parent, GtkWidget* widget, const Rect& bounds, int id, bool visible);
    // Tells the parent window that this control was activated (its command is the control id).
    void ReportCommand();

private:
    friend class CWidgetAccess;
    static void OnDestroySignal(GtkWidget* widget, CControl* self);
    GtkWidget* m_widget = nullptr;
    CTopWindow* m_parent = nullptr;
    Rect m_bounds;
    int m_id = 0;
};

// A control that paints itself and follows the mouse: presses, releases, moves, leaving, focus loss and
// keys arrive at the handlers. While the left button is held after a press on the control, the control
// keeps receiving the moves and the release wherever the pointer goes.
class CPaintControl : public CControl {
public:
    bool Create(CTopWindow* parent, const Rect& bounds, int id, bool visible);
    void Invalidate();
    bool HasFocus() const;
    bool IsEnabled() const;
    void SetEnabled(bool enabled);
    void SetToolTip(const std::string& text);
    // True when the pointer position (control coordinates) lies on the control.
    bool IsOver(int x, int y) const;

protected:
    virtual void OnDraw(Canvas& /*canvas*/, int /*width*/, int /*height*/) {}
    virtual void OnButtonDown(const MouseEvent& /*event*/) {}
    virtual void OnButtonUp(const MouseEvent& /*event*/) {}
    virtual void OnMouseMove(int /*x*/, int /*y*/) {}
    virtual void OnMouseLeave() {}
    virtual void OnFocusLost() {}
    virtual bool OnKey(const KeyEvent& /*key*/) { return false; }

private:
    static int OnDrawSignal(GtkWidget* widget, cairo_t* cr, CPaintControl* self);
    static int OnButtonPressSignal(GtkWidget* widget, void* event, CPaintControl* self);
    static int OnButtonReleaseSignal(GtkWidget* widget, void* event, CPaintControl* self);
    static int OnMotionSignal(GtkWidget* widget, void* event, CPaintControl* self);
    static int OnLeaveSignal(GtkWidget* widget, void* event, CPaintControl* self);
    static int OnFocusOutSignal(GtkWidget* widget, void* event, CPaintControl* self);
    static int OnKeySignal(GtkWidget* widget, void* event, CPaintControl* self);
};

}  // namespace platform::ui
