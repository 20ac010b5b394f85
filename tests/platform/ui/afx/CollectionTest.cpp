/*
 * Puts the framework's pointer array and pointer map through one long sequence of edits each,
 * where every step relies on the state the previous one left. The array is checked by its size,
 * its slots and the exceptions for indexes outside it. The map is compared with a std::map that
 * receives the same writes. The pointers are small integers cast by P, so they may be compared but
 * never dereferenced.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "platform/ui/afx/CMapPtrToPtr.h"
#include "platform/ui/afx/CPtrArray.h"

namespace {

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

TEST(CPtrArray, GrowsInsertsAndRemovesInPlace) {
    CPtrArray a;
    EXPECT_EQ(a.Add(P(1)), 0);
    EXPECT_EQ(a.Add(P(3)), 1);
    a.InsertAt(1, P(2));
    a.InsertAt(5, P(9));  // beyond the end: the gap fills with nulls
    ASSERT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[0], P(1));
    EXPECT_EQ(a[1], P(2));
    EXPECT_EQ(a[2], P(3));
    EXPECT_EQ(a[3], nullptr);
    EXPECT_EQ(a[5], P(9));
    // Takes out the two null slots, so P(9) slides from index 5 to 3.
    a.RemoveAt(3, 2);
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a.GetAt(3), P(9));
    a.SetAtGrow(6, P(7));
    EXPECT_EQ(a.GetUpperBound(), 6);
    a.ElementAt(0) = P(8);
    EXPECT_EQ(a[0], P(8));
    // The array is its own source here, so the count of 7 must be fixed before it grows. The
    // result is the index of the first appended element.
    EXPECT_EQ(a.Append(a), 7);
    EXPECT_EQ(a.GetSize(), 14);

    EXPECT_THROW(a.GetAt(14), std::out_of_range);
    EXPECT_THROW(a.GetAt(-1), std::out_of_range);
    // Index 13 exists, but two elements from there would reach past the size of 14. The size check
    // below shows that nothing was removed.
    EXPECT_THROW(a.RemoveAt(13, 2), std::out_of_range);
    EXPECT_EQ(a.GetSize(), 14);
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(CMapPtrToPtr, StoresLooksUpRemovesAndIterates) {
    CMapPtrToPtr map(10);
    map.InitHashTable(10);
    EXPECT_EQ(map.GetHashTableSize(), 10u);
    std::map<void*, void*> model;
    // A hundred keys in ten buckets force collisions.
    for (intptr_t i = 1; i <= 100; ++i) {
        map.SetAt(P(i * 16), P(i));
        model[P(i * 16)] = P(i);
    }
    map[P(32)] = P(200);  // replaces
    model[P(32)] = P(200);
    map.InitHashTable(50);  // ignored once filled
    EXPECT_EQ(map.GetHashTableSize(), 10u);
    EXPECT_EQ(map.GetCount(), 100);

    void* v = nullptr;
    EXPECT_TRUE(map.Lookup(P(32), v));
    EXPECT_EQ(v, P(200));
    EXPECT_FALSE(map.Lookup(P(5), v));
    EXPECT_FALSE(map.RemoveKey(P(5)));

    // Every entry comes once, and removing the one just returned is safe.
    std::map<void*, void*> seen;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        void* key = nullptr;
        void* value = nullptr;
        map.GetNextAssoc(pos, key, value);
        EXPECT_TRUE(seen.emplace(key, value).second);
        // Key i * 16 divides by 32 when i is even, so 50 of the 100 entries go during the walk.
        if (reinterpret_cast<intptr_t>(key) % 32 == 0) {
            EXPECT_TRUE(map.RemoveKey(key));
        }
    }
    EXPECT_EQ(seen, model);
    EXPECT_EQ(map.GetCount(), 50);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

}  // namespace
