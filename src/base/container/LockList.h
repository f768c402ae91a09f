#pragma once

#include "base/container/BaseList.h"
#include "base/sync/BaseLock.h"

namespace kolib::container {

// A pointer list guarded by a lock it does not own. Every change made from more than one thread happens
// between Lock and Unlock; a null lock means the list is used by one thread only.
template <typename T>
class CLockList : public CBaseList<T> {
public:
    explicit CLockList(sync::lock::CBaseLock* lock = nullptr) : m_lock(lock) {}

    void SetLock(sync::lock::CBaseLock* lock) { m_lock = lock; }
    sync::lock::CBaseLock* GetLock() const { return m_lock; }

    void Lock() {
        if (m_lock != nullptr) {
            m_lock->Lock();
        }
    }
    void Unlock() {
        if (m_lock != nullptr) {
            m_lock->Unlock();
        }
    }

private:
    sync::lock::CBaseLock* m_lock;
};

}  // namespace kolib::container
