/*
 * Saves and loads the access point cache and checks both the bytes of its file and the items held
 * in memory. The file is a 12-byte header of three words followed by items of 13 bytes in
 * ascending BSSID order. Damage to the header or a wrong length rejects the whole file, while an
 * item with a classification out of range is dropped alone. Item, Header and Bytes build expected
 * images by hand, so the tests can compare them with what Save writes or feed altered ones to
 * Load.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CAPCache.h"
#include "MachineRootFixture.h"
#include "StoreFiles.h"

namespace {

using zuvo::test::ReadDataFile;
using zuvo::test::WriteDataFile;

// The defaults lie within the ranges that loading accepts, so an item is valid until a test
// changes one of its bytes.
CAPCacheItem Item(UINT64 mac, BYTE category = 3, BYTE pay = 0, BYTE captive = 1) {
    CAPCacheItem item;
    item.SetMacAddr(CMacAddr(mac));
    item.SetCaptiveType(captive);
    item.SetAccessbility(2);
    item.SetCategory(category);
    item.SetLoginType(1);
    item.SetPayType(pay);
    item.SetEncType(0);
    return item;
}

// Words are written lowest byte first, so version 3700, which is 0x0E74, becomes 74 0E 00 00. Each
// word is a parameter so that a test can spoil one and keep the other two right.
std::string Header(DWORD start = 0x55555555, DWORD version = 3700, DWORD end = 0xAAAAAAAA) {
    std::string bytes;
    for (DWORD word : {start, version, end})
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
    return bytes;
}

// Copies the object's memory as it stands, which works because the item in memory has the same 13
// bytes as in the file. A new field or padding in CAPCacheItem would change the file format.
std::string Bytes(const CAPCacheItem& item) { return std::string(reinterpret_cast<const char*>(&item), 13); }

class APCache : public zuvo::test::MachineRootTest {};

TEST_F(APCache, SavedFileHasTheLayoutAndLoadsBackEqual) {
    const unsigned counts[] = {0, 1, 250};
    for (unsigned n : counts) {
        CAPCache cache;
        std::vector<CAPCacheItem> items;
        // Stored in descending order; the file lists ascending BSSIDs.
        for (unsigned i = n; i > 0; --i) {
            // The multiplier puts i into the upper part of the address as well as the lower, so a
            // lost half would show. The remainders keep the category within 0 to 29 and the pay
            // type within 0 to 2; an item beyond those would be dropped on loading.
            CAPCacheItem item = Item(0x100000000ull * i + i, static_cast<BYTE>(i % 30), static_cast<BYTE>(i % 3));
            cache.StoreAP(item, i % 2 == 0);
            // The copy is taken after StoreAP because that call may set the from-server mark in
            // the item passed to it. Copied earlier, the even items would differ from the file in
            // that byte. Inserting at the front turns the descending order into the ascending one
            // expected.
            items.insert(items.begin(), item);
        }
        ASSERT_TRUE(cache.Save());
        std::string file = ReadDataFile(CAPCache::AP_CACHE_FILE_NAME);
        // For 250 items this is 12 + 3250 = 3262 bytes; an empty cache still writes its header.
        ASSERT_EQ(file.size(), 12 + 13u * n);
        EXPECT_EQ(file.substr(0, 12), Header());
        for (unsigned i = 0; i < n; ++i) EXPECT_EQ(file.substr(12 + 13 * i, 13), Bytes(items[i])) << i;

        CAPCache loaded;
        ASSERT_TRUE(loaded.Load());
        ASSERT_EQ(loaded.GetNumOfAps(), n);
        for (const CAPCacheItem& item : items) {
            CAPCacheItem out;
            ASSERT_TRUE(loaded.GetAP(item.GetMacAddr(), out));
            EXPECT_EQ(out, item);
        }
    }
}

TEST_F(APCache, DamagedFilesAreRejectedWhole) {
    // This is 12 + 26 = 38 bytes. At 37 or 39 the part after the header is no multiple of 13, so
    // the file is refused instead of loading the items that are whole.
    const std::string good = Header() + Bytes(Item(1)) + Bytes(Item(2));
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        unsigned items;
    };
    const Case cases[] = {
        {"good", good, true, 2},
        {"header only", Header(), true, 0},
        {"one extra byte", good + "x", false, 0},
        {"one byte short", good.substr(0, good.size() - 1), false, 0},
        {"wrong start", Header(0x55555556) + Bytes(Item(1)), false, 0},
        {"wrong version", Header(0x55555555, 3600) + Bytes(Item(1)), false, 0},
        {"wrong end", Header(0x55555555, 3700, 0) + Bytes(Item(1)), false, 0},
        {"short header", Header().substr(0, 11), false, 0},
        {"empty", "", false, 0},
    };
    // Has to come before the loop, which creates the file.
    CAPCache none;  // no file at all
    EXPECT_FALSE(none.Load());
    EXPECT_EQ(none.GetNumOfAps(), 0u);
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteDataFile(CAPCache::AP_CACHE_FILE_NAME, c.bytes));
        CAPCache cache;
        CAPCacheItem stale = Item(99);
        // The count expected after a failed load is 0, so a rejected file also costs the cache
        // what it held before.
        cache.StoreAP(stale, false);  // a load replaces whatever was held
        EXPECT_EQ(cache.Load(), c.loads) << c.name;
        EXPECT_EQ(cache.GetNumOfAps(), c.items) << c.name;
    }
}

TEST_F(APCache, ItemLimitsOfTheFile) {
    // 100,000 items load; one more item, or one more byte, is too much.
    std::string full = Header();
    full.reserve(12 + 13 * 100001);
    for (UINT64 i = 0; i < CAPCache::sm_MaxCacheSize; ++i) full += Bytes(Item(i + 1));
    // The file is now 12 + 1,300,000 bytes, the largest size that loads.
    ASSERT_TRUE(WriteDataFile(CAPCache::AP_CACHE_FILE_NAME, full));
    CAPCache cache;
    ASSERT_TRUE(cache.Load());
    EXPECT_EQ(cache.GetNumOfAps(), 100000u);
    // The extra item's address lies outside 1 to 100,000, so it is a true additional item and not
    // a duplicate. The oversized file is refused whole and not cut down to the limit.
    for (const std::string& more : {std::string("x"), Bytes(Item(0xFFFFFF))}) {
        ASSERT_TRUE(WriteDataFile(CAPCache::AP_CACHE_FILE_NAME, full + more));
        CAPCache over;
        EXPECT_FALSE(over.Load());
        EXPECT_EQ(over.GetNumOfAps(), 0u);
    }
    // 100,001 items in memory: the file keeps the 100,000 lowest BSSIDs.
    CAPCacheItem highest = Item(0xFFFFFFFFFFull);
    // The limit applies to the file and not to the cache in memory. Saving goes up in BSSID order,
    // so this address, the highest of all, is the one left out.
    cache.StoreAP(highest, false);
    cache.SetMaxApCacheSize(10);  // ignored
    ASSERT_TRUE(cache.Save());
    EXPECT_EQ(ReadDataFile(CAPCache::AP_CACHE_FILE_NAME).size(), 12 + 13u * 100000);
    CAPCache reloaded;
    ASSERT_TRUE(reloaded.Load());
    CAPCacheItem out;
    EXPECT_FALSE(reloaded.GetAP(highest.GetMacAddr(), out));
    EXPECT_TRUE(reloaded.GetAP(CMacAddr(1ull), out));
}

TEST_F(APCache, UnknownClassificationsAreDroppedOneByOne) {
    struct Case {
        const char* name;
        int offset;  // byte of the item changed
        BYTE value;
        bool kept;
    };
    // The offsets count from the start of the 13-byte item, whose first six bytes are the address.
    // The cases sit on both sides of each limit; accessibility has no limit and is kept even at
    // 200.
    const Case cases[] = {
        {"category 29", 8, 29, true},  {"category 30", 8, 30, false},       {"login type 3", 9, 3, true},
        {"login type 4", 9, 4, false}, {"pay type unknown", 10, 2, true},   {"pay type 3", 10, 3, false},
        {"encryption 4", 11, 4, true}, {"encryption 5", 11, 5, false},      {"captive 3", 6, 3, true},
        {"captive 4", 6, 4, false},    {"accessibility 200", 7, 200, true},
    };
    std::string file = Header();
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string item = Bytes(Item(i + 1));
        item[cases[i].offset] = static_cast<char>(cases[i].value);
        file += item;
    }
    // A later duplicate replaces the earlier item.
    file += Bytes(Item(1, 7));
    ASSERT_TRUE(WriteDataFile(CAPCache::AP_CACHE_FILE_NAME, file));
    CAPCache cache;
    // Loading succeeds although five items are bad, because they are left out without failing the
    // file.
    ASSERT_TRUE(cache.Load());
    for (size_t i = 0; i < std::size(cases); ++i) {
        CAPCacheItem out;
        EXPECT_EQ(cache.GetAP(CMacAddr(UINT64{i + 1}), out), cases[i].kept) << cases[i].name;
    }
    CAPCacheItem first;
    ASSERT_TRUE(cache.GetAP(CMacAddr(1ull), first));
    EXPECT_EQ(first.GetCategory(), 7);
}

// Every value of each checked byte is judged by its own range alone, whatever
// the unchecked bytes around it hold (all of them at 0xFF here, so that no
// high value can leak into a neighbour's check).
TEST(APCacheItem, EveryValueOfEachCheckedByteIsJudgedByItsRange) {
    struct Field {
        int offset;
        unsigned most;
    };
    // Pairs of byte offset and highest value allowed. Zero is the lowest for each, so a field with
    // most 3 passes for four of its 256 values.
    const Field fields[] = {{6, 3}, {8, 29}, {9, 3}, {10, 2}, {11, 4}};
    for (const Field& field : fields) {
        for (unsigned value = 0; value < 256; ++value) {
            // The checked fields start at valid values, so the one byte changed below decides the
            // result alone.
            CAPCacheItem item = Item(0xFFFFFFFFFFFFull, 0, 0, 0);
            item.SetAccessbility(0xFF);
            unsigned char bytes[sizeof item];
            std::memcpy(bytes, &item, sizeof item);
            bytes[12] = 0xFF;  // the from-server byte is not checked either
            bytes[field.offset] = static_cast<unsigned char>(value);
            // The bytes are copied over the object directly, so values reach the check without
            // passing through a setter.
            std::memcpy(static_cast<void*>(&item), bytes, sizeof item);
            EXPECT_EQ(item.ValidateCacheItem(), value <= field.most) << "offset " << field.offset << " value " << value;
        }
    }
}

// StoreAP works on the caller's item as well as on the cache: it writes the resulting mark back
// into the argument.
TEST_F(APCache, FromServerMarkStaysUntilDeleted) {
    CAPCache cache;
    CAPCacheItem item = Item(5);
    cache.StoreAP(item, true);
    EXPECT_TRUE(item.GetIsFromServer());
    CAPCacheItem update = Item(5, 9);
    // Stored as not from the server, yet the mark of the earlier entry is carried over while the
    // category changes from 3 to 9.
    cache.StoreAP(update, false);
    EXPECT_TRUE(update.GetIsFromServer());
    CAPCacheItem out;
    ASSERT_TRUE(cache.GetAP(CMacAddr(5ull), out));
    EXPECT_EQ(out.GetCategory(), 9);
    EXPECT_TRUE(out.GetIsFromServer());
    // Deleting drops the mark along with the entry, so the same address stored again starts
    // without it.
    cache.DeleteAP(CMacAddr(5ull));
    EXPECT_FALSE(cache.GetAP(CMacAddr(5ull), out));
    CAPCacheItem fresh = Item(5);
    cache.StoreAP(fresh, false);
    EXPECT_FALSE(fresh.GetIsFromServer());

    // Clear empties the memory only; the file changes at the next save.
    ASSERT_TRUE(cache.Save());
    cache.Clear();
    EXPECT_EQ(cache.GetNumOfAps(), 0u);
    // One item is still in the file, 25 bytes in all, although the cache is empty.
    EXPECT_EQ(ReadDataFile(CAPCache::AP_CACHE_FILE_NAME).size(), 12u + 13u);
}

}  // namespace
