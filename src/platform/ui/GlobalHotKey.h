#pragma once

#include <functional>

namespace platform::ui {

// A key that reaches this program wherever the focus is (the boss key). On X11 the key is grabbed on the
// root window without modifiers, and again with NumLock, CapsLock and both, so the lock keys do not
// matter. A key that another program holds already cannot be had: Register then answers false and
// nothing else happens. Without X11 (a Wayland session) there is no global key.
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

private:
    static int Filter(void* xevent, void* event, void* data);
    std::function<void()> m_pressed;
    unsigned m_keycode = 0;
};

}  // namespace platform::ui
