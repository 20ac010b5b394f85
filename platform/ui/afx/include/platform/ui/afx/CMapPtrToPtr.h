// A hash map from untyped pointers to untyped pointers, iterated with a
// POSITION. The hash table keeps the size it is given (InitHashTable, before
// the first insertion) and chains within its buckets.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/afx/CObject.h"

class CMapPtrToPtr : public CObject {
public:
    // blockSize is accepted for the callers' sake: entries are allocated one by one.
    explicit CMapPtrToPtr(INT_PTR blockSize = 10);
    ~CMapPtrToPtr() override;
    CMapPtrToPtr(const CMapPtrToPtr&) = delete;
    CMapPtrToPtr& operator=(const CMapPtrToPtr&) = delete;

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    UINT GetHashTableSize() const { return static_cast<UINT>(m_buckets.size()); }
    // Takes effect only while the map is empty, as in the original library.
    void InitHashTable(UINT hashSize, BOOL allocNow = TRUE);

    BOOL Lookup(void* key, void*& value) const;
    void*& operator[](void* key);
    void SetAt(void* key, void* value) { (*this)[key] = value; }
    BOOL RemoveKey(void* key);
    void RemoveAll();

    // Iteration in bucket order; removing the entry just returned is allowed.
    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& next, void*& key, void*& value) const;

private:
    struct Assoc {
        Assoc* next;
        UINT bucket;
        void* key;
        void* value;
    };
    UINT HashOf(void* key) const;
    Assoc* Find(void* key, UINT& bucket) const;

    std::vector<Assoc*> m_buckets;
    INT_PTR m_count = 0;
};
