/*
 * Grabs a key on the X11 root window and calls a function when it is pressed. Register installs
 * the grabs and a GDK event filter, Filter picks the key out of the raw X events, and Unregister
 * takes both away again. A non-zero m_keycode marks the object as registered, so it is set only
 * after all grabs have succeeded. Grabs and releases run inside GDK error traps, as an untrapped X
 * error would end the program.
 */
#include "platform/ui/GlobalHotKey.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "base/Log.h"

namespace platform::ui {

namespace {

// The lock modifiers a grab must not depend on: none, NumLock (Mod2), CapsLock, both.
constexpr unsigned kLockVariants[] = {0, Mod2Mask, LockMask, Mod2Mask | LockMask};

Display* X11Display() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

}  // namespace

CGlobalHotKey::~CGlobalHotKey() {
    Unregister();
}

bool CGlobalHotKey::Register(Key key, std::function<void()> pressed) {
    // One object holds one key: an earlier registration ends even if the new one then fails.
    Unregister();
    Display* display = X11Display();
    if (display == nullptr) {
        static bool told = false;
        if (!told) {
            told = true;
            kolib::Log(kolib::kLogWarning, "hot key: not an X11 display (native Wayland): no global key");
        }
        return false;
    }
    const KeySym symbol = key == Key::kHome ? XK_Home : NoSymbol;
    // Zero means that the current keyboard mapping has no key for the symbol.
    const unsigned keycode = XKeysymToKeycode(display, symbol);
    if (keycode == 0) {
        return false;
    }
    // A grab held by another program fails with BadAccess, reported asynchronously: trap it.
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdkDisplay);
    const Window root = DefaultRootWindow(display);
    // X matches a grab's modifiers exactly, so a single grab with 0 would miss the key while
    // NumLock or CapsLock is on.
    for (const unsigned locks : kLockVariants) {
        XGrabKey(display, static_cast<int>(keycode), locks, root, False, GrabModeAsync, GrabModeAsync);
    }
    // Waits for the server to process the grabs, so that a refusal arrives while the trap is still
    // set.
    XSync(display, False);
    if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0) {
        // Some of the four grabs may have succeeded before another was refused; all are released
        // so that none stays behind.
        gdk_x11_display_error_trap_push(gdkDisplay);
        for (const unsigned locks : kLockVariants) {
            XUngrabKey(display, static_cast<int>(keycode), locks, root);
        }
        gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
        kolib::Log(kolib::kLogWarning, "hot key: another program holds the key");
        return false;
    }
    m_keycode = keycode;
    m_pressed = std::move(pressed);
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    // Only the presence of the extension matters; the three numbers are required by the call.
    m_xwayland = XQueryExtension(display, "XWAYLAND", &opcode, &firstEvent, &firstError) != False;
    if (m_xwayland) {
        kolib::Log(kolib::kLogInfo,
                   "hot key: Xwayland: the key reaches the program only while it has the focus");
    }
    // A null window makes the filter see the events of all windows, needed since the grab reports
    // to the root window.
    gdk_window_add_filter(nullptr, reinterpret_cast<GdkFilterFunc>(Filter), this);
    return true;
}

void CGlobalHotKey::Unregister() {
    if (m_keycode == 0) {
        return;
    }
    // Function and data must equal those given to gdk_window_add_filter, or the filter stays
    // installed with a pointer to this object.
    gdk_window_remove_filter(nullptr, reinterpret_cast<GdkFilterFunc>(Filter), this);
    if (Display* display = X11Display()) {
        GdkDisplay* gdkDisplay = gdk_display_get_default();
        gdk_x11_display_error_trap_push(gdkDisplay);
        for (const unsigned locks : kLockVariants) {
            XUngrabKey(display, static_cast<int>(m_keycode), locks, DefaultRootWindow(display));
        }
        XSync(display, False);
        gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    }
    // Cleared last, because the ungrab loop still needs the keycode.
    m_keycode = 0;
    m_xwayland = false;
    m_pressed = nullptr;
}

int CGlobalHotKey::Filter(void* xevent, void* /*event*/, void* data) {
    auto* self = static_cast<CGlobalHotKey*>(data);
    const auto* event = static_cast<XEvent*>(xevent);
    if (event->type == KeyPress && event->xkey.keycode == self->m_keycode) {
        if (self->m_pressed) {
            // Unregister clears m_pressed, which would destroy the function while it runs; the
            // copy keeps it alive.
            std::function<void()> pressed = self->m_pressed;  // the receiver may unregister
            pressed();
        }
        return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace platform::ui
