#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/uitypes/Geometry.h"
#include "platform/uitypes/Keys.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GMainLoop GMainLoop;
typedef struct _cairo_region cairo_region_t;

namespace platform::ui {

class CControl;
class CImage;
class CTopWindow;

// Results of a modal run, as the dialogs report them.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;

struct MouseEvent {
    int button = 1;    // 1 left, 2 middle, 3 right
    int x = 0, y = 0;  // in window coordinates
    int rootX = 0, rootY = 0;
    unsigned time = 0;
};

// How a top-level window looks to the window system.
struct WindowOptions {
    Rect bounds;
    std::string title;
    // Per-pixel transparency: the window starts see-through and shows only what it paints. Where the
    // screen has no compositor, a shape cuts away what is not painted.
    bool transparent = false;
    // Own entry in the taskbar (an overlay never has one).
    bool taskbarEntry = true;
    // Lays the window over `overlayOf`, inside that window's native window, instead of making a window of
    // its own: to the window system the two are one window, so no window manager can place, stack or
    // minimise them apart. The overlay carries controls and paints over its host; the host's shape takes
    // in what the overlay shows. Moving, minimising and raising an overlay act on its host.
    CTopWindow* overlayOf = nullptr;
};

// A top-level window of the client: created hidden, placed in pixels, shown, hidden, minimised, run
// modally, closed. It holds child controls at pixel rectangles and passes their commands, its keys and
// its mouse presses to the overridable handlers before any child sees the keys.
//
// The window decides what the user can see and click:
//  - with a picture (SetPicture), the picture is the whole window; its transparent pixels are neither
//    drawn nor hit;
//  - a transparent window without a picture shows and takes input only over what its controls show
//    (CControl::CollectShownAreas) and the areas it paints itself (CollectPaintedAreas); the rest lets
//    clicks through to what lies below.
class CTopWindow {
public:
    CTopWindow();
    virtual ~CTopWindow();
    CTopWindow(const CTopWindow&) = delete;
    CTopWindow& operator=(const CTopWindow&) = delete;

    bool CreateWindow(const WindowOptions& options);
    bool IsCreated() const { return m_window != nullptr; }
    void DestroyWindow();

    void SetTitle(const std::string& title);
    std::string GetTitle() const;
    void Move(int x, int y);
    void Resize(int width, int height);
    // The last position and size the window was given or reported.
    Rect GetBounds() const { return m_bounds; }

    // Shows the window unless OnBeforeShow refuses it.
    void Show();
    void Hide();
    bool IsShown() const;
    void Minimise();
    // Brings a minimised window back.
    void Restore();
    bool IsMinimised() const;

    // Asks the window to close, as the window system's close does: OnClose decides.
    void Close();
    // Shows the window and runs a nested event loop until EndModal; answers the result. Answers at once
    // when EndModal was called before the run.
    int RunModal();
    // Hides the window and ends its modal run with `result`.
    void EndModal(int result);
    bool IsModalEnded() const { return m_modalEnded; }

    // Lets OnMouseFilter see every press before the controls do.
    void EnableMouseFilter();

    // Starts the window manager's interactive move of the window, following the pointer from a press (or
    // from a motion while the button is held). It is the one way to move a window that every window system
    // honours: Wayland compositors ignore a program's own moves, and some X11 managers undo them.
    void BeginMoveDrag(const MouseEvent& press);

    // The whole window content is `picture` (not owned; null removes it); repaints and reshapes.
    void SetPicture(const CImage* picture);
    void Invalidate();
    // Recomputes which parts of the window are shown and hit (controls shown or hidden, painted areas
    // changed).
    void UpdateShape();

    // A command from a child control (its id); runs OnCommand.
    void SendCommand(int id) { OnCommand(id); }

    // Child control bookkeeping (CControl calls these).
    void AddControl(CControl* control);
    void RemoveControl(CControl* control);
    const std::vector<CControl*>& Controls() const { return m_controls; }

    // Puts the window above its siblings.
    void Raise();
    // Whether the window is laid over another one (WindowOptions::overlayOf) rather than being its own.
    bool IsOverlay() const { return m_host != nullptr; }

protected:
    virtual void OnPaint(Canvas& /*canvas*/) {}
    // Keys reach the window before the control that has the focus; true consumes the key.
    virtual bool OnKeyDown(const KeyEvent& /*key*/) { return false; }
    // A press on the window itself (not on a control).
    virtual void OnMouseDown(const MouseEvent& /*event*/) {}
    // Every press anywhere in the window, controls and web views included, before they see it; true
    // consumes it. Only asked after EnableMouseFilter.
    virtual bool OnMouseFilter(const MouseEvent& /*event*/) { return false; }
    virtual void OnMoved(int /*x*/, int /*y*/) {}
    virtual void OnResized(int /*width*/, int /*height*/) {}
    // Called before every show; false keeps the window hidden.
    virtual bool OnBeforeShow() { return true; }
    // Called after the window has been shown.
    virtual void OnShown() {}
    // The window was minimised or brought back (by this program, the user or the window manager).
    virtual void OnMinimisedChanged(bool /*minimised*/) {}
    // The window became the active one.
    virtual void OnActivated() {}
    // The close request of the window system or of Close(); by default ends the modal run with cancel.
    virtual void OnClose() { EndModal(kResultCancel); }
    virtual void OnCommand(int /*id*/) {}
    // Areas (window coordinates) that a transparent window paints itself and that must stay visible.
    virtual void CollectPaintedAreas(std::vector<Rect>& /*areas*/) const {}

private:
    static int OnDrawSignal(GtkWidget* widget, cairo_t* cr, CTopWindow* self);
    static int OnKeySignal(GtkWidget* widget, void* event, CTopWindow* self);
    static int OnButtonSignal(GtkWidget* widget, void* event, CTopWindow* self);
    static int OnConfigureSignal(GtkWidget* widget, void* event, CTopWindow* self);
    static int OnDeleteSignal(GtkWidget* widget, void* event, CTopWindow* self);
    static void OnRealizeSignal(GtkWidget* widget, CTopWindow* self);
    static int OnWindowStateSignal(GtkWidget* widget, void* event, CTopWindow* self);
    static int OnFocusInSignal(GtkWidget* widget, void* event, CTopWindow* self);
    static void OnFilterPressed(void* gesture, int presses, double x, double y, CTopWindow* self);
    static void OnDestroySignal(GtkWidget* widget, CTopWindow* self);
    static int OnOverlayDrawSignal(GtkWidget* widget, cairo_t* cr, CTopWindow* self);
    bool CreateOverlay(const WindowOptions& options);
    void ApplyShape();
    // The window that receives a key: the overlay holding the focused control, else this one.
    CTopWindow* KeyTarget() const;
    // The shown and clickable areas of a window without a picture (its controls and painted areas).
    void CollectOverlayAreas(std::vector<Rect>& areas) const;

    // The native window and the surface its controls are placed on, for the platform classes that work
    // on them directly; the rest of the program only sees this class.
    friend class CControl;
    friend class CFramedWindow;
    friend bool AskOkCancel(CTopWindow* owner, const std::string& text, const std::string& caption);
    // The native top-level window (the host's for an overlay).
    GtkWidget* Widget() const { return m_host != nullptr ? m_host->Widget() : m_window; }
    GtkWidget* Container() const { return m_fixed; }

    // A top-level window's GtkWindow, or an overlay's own surface inside its host.
    GtkWidget* m_window = nullptr;
    GtkWidget* m_fixed = nullptr;
    GMainLoop* m_loop = nullptr;
    void* m_filterGesture = nullptr;  // GtkGesture*
    const CImage* m_picture = nullptr;
    cairo_region_t* m_pictureRegion = nullptr;       // the picture's pixels of any alpha
    cairo_region_t* m_pictureSolidRegion = nullptr;  // those of at least half alpha
    Rect m_bounds;
    bool m_transparent = false;
    std::string m_title;
    bool m_modalEnded = false;
    int m_modalResult = 0;
    std::vector<CControl*> m_controls;
    CTopWindow* m_host = nullptr;         // the window this one is laid over, if any
    std::vector<CTopWindow*> m_overlays;  // windows laid over this one
};

}  // namespace platform::ui
