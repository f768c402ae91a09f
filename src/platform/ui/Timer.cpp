/*
 * Runs a callback repeatedly from the GLib main loop; a non-zero source id marks a running timer.
 */
#include "platform/ui/Timer.h"

#include <glib.h>

namespace platform::ui {

CTimer::~CTimer() {
    Stop();
}

void CTimer::Start(unsigned intervalMs, std::function<void()> tick) {
    // Removes the previous source first, so a restart never leaves two ticking.
    Stop();
    m_tick = std::move(tick);
    m_source = g_timeout_add(intervalMs, reinterpret_cast<GSourceFunc>(&CTimer::OnTick), this);
}

void CTimer::Stop() {
    if (m_source != 0) {
        g_source_remove(m_source);
        m_source = 0;
    }
}

int CTimer::OnTick(void* data) {
    auto* self = static_cast<CTimer*>(data);
    if (self->m_tick) {
        self->m_tick();
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace platform::ui
