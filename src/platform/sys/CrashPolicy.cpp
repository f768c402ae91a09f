/*
 * Judges each crash by its distance from the previous one alone: crashes at 0, 50000 and 100000 ms
 * answer kRestart, kAsk, kAsk.
 */
#include "platform/sys/CrashPolicy.h"

namespace platform::sys {

CrashResponse CCrashPolicy::OnCrash(uint32_t nowMs) {
    const bool repeated = m_crashed && static_cast<uint32_t>(nowMs - m_lastCrashMs) < kRepeatWindowMs;
    m_crashed = true;
    m_lastCrashMs = nowMs;
    return repeated ? CrashResponse::kAsk : CrashResponse::kRestart;
}

}  // namespace platform::sys
