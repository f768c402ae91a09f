#pragma once

#include <functional>

namespace platform::ui {

// Tells its owner when the primary monitor's work area may have changed: a panel appeared, moved or went
// away, or a monitor was added, removed or given another resolution. The owner reads the area afresh
// (GetWorkArea) when told; several changes in one pass of the event loop are told once.
class CWorkAreaWatch {
public:
    CWorkAreaWatch() = default;
    ~CWorkAreaWatch();
    CWorkAreaWatch(const CWorkAreaWatch&) = delete;
    CWorkAreaWatch& operator=(const CWorkAreaWatch&) = delete;

    void Start(std::function<void()> changed);
    void Stop();

private:
    static void OnScreenChanged(void* screen, CWorkAreaWatch* self);
    static int OnRootEvent(void* xevent, void* event, CWorkAreaWatch* self);
    static int OnIdle(CWorkAreaWatch* self);
    void Schedule();

    std::function<void()> m_changed;
    bool m_started = false;
    bool m_filtering = false;
    unsigned m_idle = 0;
};

}  // namespace platform::ui
