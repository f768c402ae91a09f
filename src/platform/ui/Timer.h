#pragma once

#include <functional>

namespace platform::ui {

// A repeating timer on the user-interface thread; stops when destroyed.
class CTimer {
public:
    CTimer() = default;
    ~CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // (Re)starts the timer: `tick` runs every `intervalMs` milliseconds until Stop.
    void Start(unsigned intervalMs, std::function<void()> tick);
    void Stop();
    bool IsRunning() const { return m_source != 0; }

private:
    static int OnTick(void* data);
    unsigned m_source = 0;
    std::function<void()> m_tick;
};

}  // namespace platform::ui
