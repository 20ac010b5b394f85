// A growable array of untyped pointers. Indexes outside the array throw
// std::out_of_range, where the original library reported an invalid argument;
// SetAtGrow and SetSize grow the array with null entries.
#pragma once

#include <vector>

#include "platform/ui/afx/CObject.h"

class CPtrArray : public CObject {
public:
    CPtrArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // growBy is accepted for the callers' sake; growth is the vector's own.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1);
    void FreeExtra() { m_items.shrink_to_fit(); }
    void RemoveAll() { m_items.clear(); }

    void* GetAt(INT_PTR index) const;
    void SetAt(INT_PTR index, void* item);
    void*& ElementAt(INT_PTR index);
    void* operator[](INT_PTR index) const { return GetAt(index); }
    void*& operator[](INT_PTR index) { return ElementAt(index); }
    void** GetData() { return m_items.data(); }
    const void* const* GetData() const { return m_items.data(); }

    void SetAtGrow(INT_PTR index, void* item);
    INT_PTR Add(void* item);
    INT_PTR Append(const CPtrArray& other);
    void Copy(const CPtrArray& other) { m_items = other.m_items; }

    // index may be the size (insert at the end) or beyond it (the gap fills
    // with nulls).
    void InsertAt(INT_PTR index, void* item, INT_PTR count = 1);
    void InsertAt(INT_PTR start, const CPtrArray* other);
    void RemoveAt(INT_PTR index, INT_PTR count = 1);

private:
    size_t Checked(INT_PTR index) const;

    std::vector<void*> m_items;
};
