#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace kolib::container {

// A growable array of pointers. Elements are raw pointers the list does not own; the array grows by
// doubling from 16 and is copied with memcpy, which is why only pointer types are allowed.
template <typename T>
class CBaseList {
    static_assert(std::is_pointer_v<T>, "CBaseList stores pointers only");

public:
    CBaseList() = default;
    CBaseList(const CBaseList&) = delete;
    CBaseList& operator=(const CBaseList&) = delete;
    virtual ~CBaseList() { std::free(m_items); }

    // Frees the array; capacity and count become 0.
    virtual void Clear() {
        std::free(m_items);
        m_items = nullptr;
        m_capacity = 0;
        m_count = 0;
    }

    // Reallocates the array to exactly n elements, unless the list already holds n or more elements or
    // the capacity is already n.
    virtual void SetCapacity(int n) {
        if (m_count >= n || n == m_capacity) {
            return;
        }
        void* grown = std::realloc(m_items, static_cast<size_t>(n) * sizeof(T));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        m_items = static_cast<T*>(grown);
        m_capacity = n;
    }

    void Add(T item) {
        if (m_count >= m_capacity) {
            SetCapacity(m_capacity <= 0 ? 16 : 2 * m_capacity);
        }
        m_items[m_count++] = item;
    }

    // Removes the element at index, moving the following ones down by one.
    void RemoveAt(int index) {
        if (index < 0 || index >= m_count) {
            return;
        }
        std::memmove(m_items + index, m_items + index + 1,
                     static_cast<size_t>(m_count - index - 1) * sizeof(T));
        --m_count;
    }

    // Drops every element but keeps the array for reuse.
    void Trunc() { m_count = 0; }

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    T& operator[](int index) { return m_items[index]; }
    const T& operator[](int index) const { return m_items[index]; }
    T* Items() { return m_items; }

protected:
    // Moves every element of `other` to the end of this list, growing to exactly the needed capacity.
    void TakeAll(CBaseList& other) {
        if (other.m_count == 0) {
            return;
        }
        const int needed = m_count + other.m_count;
        if (m_capacity < needed) {
            SetCapacity(needed);
        }
        std::memcpy(m_items + m_count, other.m_items, static_cast<size_t>(other.m_count) * sizeof(T));
        m_count = needed;
        other.m_count = 0;
    }

private:
    T* m_items = nullptr;
    int m_capacity = 0;
    int m_count = 0;
};

}  // namespace kolib::container
