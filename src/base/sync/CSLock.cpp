/*
 * Forwards to a recursive mutex, so every successful lock needs its own Unlock.
 */
#include "base/sync/CSLock.h"

namespace kolib::sync::lock {

void CCSLock::Lock() {
    m_mutex.lock();
}

bool CCSLock::TryLock() {
    return m_mutex.try_lock();
}

void CCSLock::Unlock() {
    m_mutex.unlock();
}

}  // namespace kolib::sync::lock
