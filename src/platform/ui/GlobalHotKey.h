#pragma once

#include <functional>

namespace platform::ui {

// A key that reaches this program wherever the focus is (the boss key). On X11 the key is grabbed on the
// root window without modifiers, and again with NumLock, CapsLock and both, so the lock keys do not
// matter. A key that another program holds already cannot be had: Register then answers false and
// nothing else happens. Without X11 (a native Wayland display) there is no global key: Register answers
// false and says so in the log once per run. Under Xwayland the grab holds but sees the key only while a
// window of an X11 program has the focus, so nothing may rely on it to bring a hidden window back.
class CGlobalHotKey {
public:
    enum class Key { kHome };

    CGlobalHotKey() = default;
    ~CGlobalHotKey();
    CGlobalHotKey(const CGlobalHotKey&) = delete;
    CGlobalHotKey& operator=(const CGlobalHotKey&) = delete;

    // Calls `pressed` on the user-interface thread each time the key goes down.
    bool Register(Key key, std::function<void()> pressed);
    void Unregister();
    bool IsRegistered() const { return m_keycode != 0; }
    // Registered, and the key reaches the program wherever the focus is (not so under Xwayland).
    bool IsGlobal() const { return m_keycode != 0 && !m_xwayland; }

private:
    static int Filter(void* xevent, void* event, void* data);
    std::function<void()> m_pressed;
    unsigned m_keycode = 0;
    bool m_xwayland = false;
};

}  // namespace platform::ui
