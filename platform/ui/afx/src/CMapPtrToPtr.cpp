/*
 * A hash map from pointers to pointers, with m_buckets holding the heads of singly linked chains
 * of Assoc nodes that the map owns. The first insertion or InitHashTable creates the table, and
 * lookups, removal and iteration all walk those chains. Each node remembers its bucket, which lets
 * GetNextAssoc continue from a bare node pointer.
 */
#include "platform/ui/afx/CMapPtrToPtr.h"

namespace {
// The original library's default table size, a prime.
constexpr UINT kDefaultHashSize = 17;
}  // namespace

CMapPtrToPtr::CMapPtrToPtr(INT_PTR) {}

CMapPtrToPtr::~CMapPtrToPtr() { RemoveAll(); }

void CMapPtrToPtr::InitHashTable(UINT hashSize, BOOL) {
    // Reassigning the table with entries present would lose their chains, and a size of 0 would
    // make HashOf divide by zero.
    if (m_count != 0 || hashSize == 0) return;
    m_buckets.assign(hashSize, nullptr);
}

// Needs a non-empty table. With 17 buckets, key 0x1230 becomes 291 and goes to bucket 2; 0x1238
// lands there too, and Find tells them apart by the full key.
UINT CMapPtrToPtr::HashOf(void* key) const {
    // Pointers are aligned: drop the low bits that never vary.
    uintptr_t v = reinterpret_cast<uintptr_t>(key) >> 4;
    return static_cast<UINT>(v % m_buckets.size());
}

CMapPtrToPtr::Assoc* CMapPtrToPtr::Find(void* key, UINT& bucket) const {
    if (m_buckets.empty()) return nullptr;
    bucket = HashOf(key);
    for (Assoc* a = m_buckets[bucket]; a != nullptr; a = a->next) {
        if (a->key == key) return a;
    }
    return nullptr;
}

BOOL CMapPtrToPtr::Lookup(void* key, void*& value) const {
    UINT bucket = 0;
    Assoc* a = Find(key, bucket);
    if (a == nullptr) return FALSE;
    value = a->value;
    return TRUE;
}

void*& CMapPtrToPtr::operator[](void* key) {
    // The table must exist before Find, which sets bucket on a miss only then.
    if (m_buckets.empty()) m_buckets.assign(kDefaultHashSize, nullptr);
    UINT bucket = 0;
    Assoc* a = Find(key, bucket);
    if (a == nullptr) {
        // Even reading a missing key through this operator adds it, with a null value.
        a = new Assoc{m_buckets[bucket], bucket, key, nullptr};
        m_buckets[bucket] = a;
        ++m_count;
    }
    return a->value;
}

BOOL CMapPtrToPtr::RemoveKey(void* key) {
    if (m_buckets.empty()) return FALSE;
    // Following the link that points to a node, not the node itself, lets the head and inner nodes
    // be unlinked alike.
    Assoc** link = &m_buckets[HashOf(key)];
    for (; *link != nullptr; link = &(*link)->next) {
        if ((*link)->key == key) {
            Assoc* gone = *link;
            *link = gone->next;
            delete gone;
            --m_count;
            return TRUE;
        }
    }
    return FALSE;
}

void CMapPtrToPtr::RemoveAll() {
    for (Assoc*& head : m_buckets) {
        while (head != nullptr) {
            Assoc* next = head->next;
            delete head;
            head = next;
        }
    }
    m_count = 0;
}

POSITION CMapPtrToPtr::GetStartPosition() const { return m_count == 0 ? nullptr : BEFORE_START_POSITION; }

void CMapPtrToPtr::GetNextAssoc(POSITION& next, void*& key, void*& value) const {
    Assoc* a = reinterpret_cast<Assoc*>(next);
    if (next == BEFORE_START_POSITION) {
        a = nullptr;
        for (Assoc* head : m_buckets) {
            if (head != nullptr) {
                a = head;
                break;
            }
        }
    }
    if (a == nullptr) {
        next = nullptr;
        return;
    }
    // Work out the following entry before handing this one out, so that the
    // caller may remove it.
    Assoc* following = a->next;
    // The last node of bucket 2 moves on to the first non-empty bucket from 3 upwards. The caller
    // may remove the entry returned, but not the one next refers to.
    for (UINT b = a->bucket + 1; following == nullptr && b < m_buckets.size(); ++b) following = m_buckets[b];
    key = a->key;
    value = a->value;
    next = reinterpret_cast<POSITION>(following);
}
