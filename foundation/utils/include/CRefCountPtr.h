// A counted reference to a CRefCountObj: copying adds a reference, the
// destructor releases one, and the object is deleted with its last
// reference. An empty pointer holds null. A pointer object itself is not
// shared between threads unguarded; the records it points to may be, since
// the count is interlocked.
#pragma once

#include <cstddef>
#include <utility>

#include "CRefCountObj.h"

template <typename T>
class CRefCountPtr {
public:
    CRefCountPtr() noexcept = default;
    CRefCountPtr(std::nullptr_t) noexcept {}
    // Takes a reference of its own: a new record (count 0) is then held once.
    explicit CRefCountPtr(T* object) : m_object(object) {
        if (m_object) m_object->AddRef();
    }
    CRefCountPtr(const CRefCountPtr& other) : m_object(other.m_object) {
        if (m_object) m_object->AddRef();
    }
    CRefCountPtr(CRefCountPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~CRefCountPtr() { Reset(); }

    // Taking the new reference before releasing the old one keeps an object
    // assigned to itself (or reached only through the old one) alive.
    CRefCountPtr& operator=(const CRefCountPtr& other) {
        CRefCountPtr(other).Swap(*this);
        return *this;
    }
    CRefCountPtr& operator=(CRefCountPtr&& other) noexcept {
        CRefCountPtr(std::move(other)).Swap(*this);
        return *this;
    }

    void Reset() {
        if (T* object = std::exchange(m_object, nullptr)) object->Release();
    }
    void Swap(CRefCountPtr& other) noexcept { std::swap(m_object, other.m_object); }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    bool IsEmpty() const noexcept { return m_object == nullptr; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    friend bool operator==(const CRefCountPtr& a, const CRefCountPtr& b) noexcept { return a.m_object == b.m_object; }
    friend bool operator!=(const CRefCountPtr& a, const CRefCountPtr& b) noexcept { return a.m_object != b.m_object; }

private:
    T* m_object = nullptr;
};
