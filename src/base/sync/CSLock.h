#pragma once

#include <mutex>

#include "base/sync/BaseLock.h"

namespace kolib::sync::lock {

// A critical section: re-entrant for the thread that holds it.
class CCSLock : public CBaseLock {
public:
    CCSLock() = default;
    CCSLock(const CCSLock&) = delete;
    CCSLock& operator=(const CCSLock&) = delete;

    void Lock() override;
    bool TryLock() override;
    void Unlock() override;
    ~CCSLock() override = default;

private:
    std::recursive_mutex m_mutex;
};

}  // namespace kolib::sync::lock
