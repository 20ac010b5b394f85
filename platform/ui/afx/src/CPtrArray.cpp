#include "platform/ui/afx/CPtrArray.h"

#include <stdexcept>

size_t CPtrArray::Checked(INT_PTR index) const {
    if (index < 0 || index >= GetSize()) throw std::out_of_range("CPtrArray index");
    return static_cast<size_t>(index);
}

void CPtrArray::SetSize(INT_PTR newSize, INT_PTR) {
    if (newSize < 0) throw std::out_of_range("CPtrArray size");
    m_items.resize(static_cast<size_t>(newSize), nullptr);
}

void* CPtrArray::GetAt(INT_PTR index) const { return m_items[Checked(index)]; }

void CPtrArray::SetAt(INT_PTR index, void* item) { m_items[Checked(index)] = item; }

void*& CPtrArray::ElementAt(INT_PTR index) { return m_items[Checked(index)]; }

void CPtrArray::SetAtGrow(INT_PTR index, void* item) {
    if (index < 0) throw std::out_of_range("CPtrArray index");
    if (index >= GetSize()) m_items.resize(static_cast<size_t>(index) + 1, nullptr);
    m_items[static_cast<size_t>(index)] = item;
}

INT_PTR CPtrArray::Add(void* item) {
    m_items.push_back(item);
    return GetSize() - 1;
}

INT_PTR CPtrArray::Append(const CPtrArray& other) {
    INT_PTR first = GetSize();
    // Copy first: other may be this array.
    std::vector<void*> copy = other.m_items;
    m_items.insert(m_items.end(), copy.begin(), copy.end());
    return first;
}

void CPtrArray::InsertAt(INT_PTR index, void* item, INT_PTR count) {
    if (index < 0 || count < 0) throw std::out_of_range("CPtrArray index");
    if (count == 0) return;
    if (index > GetSize()) m_items.resize(static_cast<size_t>(index), nullptr);
    m_items.insert(m_items.begin() + index, static_cast<size_t>(count), item);
}

void CPtrArray::InsertAt(INT_PTR start, const CPtrArray* other) {
    if (other == nullptr || start < 0) throw std::out_of_range("CPtrArray index");
    std::vector<void*> copy = other->m_items;
    if (start > GetSize()) m_items.resize(static_cast<size_t>(start), nullptr);
    m_items.insert(m_items.begin() + start, copy.begin(), copy.end());
}

void CPtrArray::RemoveAt(INT_PTR index, INT_PTR count) {
    if (index < 0 || count < 0 || index + count > GetSize()) throw std::out_of_range("CPtrArray index");
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
}
