#pragma once

#include "base/container/LockList.h"

namespace kolib::container {

// A queue for one consumer and any number of producers. Producers append to a separate append list
// under the lock; the consumer calls Flush() and then owns the main list (this object's elements)
// without taking the lock.
template <typename T>
class CQueueList : public CLockList<T> {
public:
    explicit CQueueList(sync::lock::CBaseLock* lock = nullptr) : CLockList<T>(lock) {}

    // Producer side: appends under the lock.
    void Append(T item) {
        this->Lock();
        m_append.Add(item);
        this->Unlock();
    }

    // Consumer side: moves the appended elements, in their order, to the end of the main list.
    void Flush() {
        this->Lock();
        this->TakeAll(m_append);
        this->Unlock();
    }

    // Elements appended but not yet flushed. Only meaningful under the lock.
    int AppendCount() const { return m_append.Count(); }

    // Consumer side at shutdown: flushes, then hands every element to `release` and empties the list.
    template <typename Release>
    void Drain(Release release) {
        Flush();
        for (int i = 0; i < this->Count(); ++i) {
            release((*this)[i]);
        }
        this->Trunc();
    }

private:
    CBaseList<T> m_append;
};

}  // namespace kolib::container
