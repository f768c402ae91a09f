#pragma once

namespace kolib::sync::lock {

// The lock interface that the lists and the socket framework take.
class CBaseLock {
public:
    virtual void Lock() = 0;
    virtual bool TryLock() = 0;
    virtual void Unlock() = 0;
    virtual ~CBaseLock() = default;
};

// Holds a lock for the lifetime of a scope.
class CLockGuard {
public:
    explicit CLockGuard(CBaseLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CLockGuard() { m_lock.Unlock(); }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    CBaseLock& m_lock;
};

}  // namespace kolib::sync::lock
