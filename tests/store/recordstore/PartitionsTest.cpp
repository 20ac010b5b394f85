#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CCategoryCache.h"
#include "CPartitionsDatabase.h"
#include "MachineRootFixture.h"
#include "PartitionFiles.h"

class CPartitionsDatabaseProbe {
public:
    static std::unique_ptr<CPartitionsDatabase> Make() {
        return std::unique_ptr<CPartitionsDatabase>(new CPartitionsDatabase());
    }
};

namespace {

using namespace zuvo::test;
using zuvo::partition::BloomFile;
using zuvo::partition::CategoryFile;
using zuvo::partition::SBloomSpec;
using zuvo::partition::SCategoryEntry;
using zuvo::partition::SCategorySpec;

CMacAddr ToMac(const Mac& mac) {
    CMacAddr out;
    out.SetMacAddress(mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return out;
}

void Put32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

class CategoryCache : public MachineRootTest {
protected:
    CZuvoString Path(const char* name) {
        return CZuvoString(DataPath(std::u16string(name, name + strlen(name)).c_str()).c_str());
    }
};

TEST_F(CategoryCache, RecordsAnswerCategoryLoginAndPayType) {
    auto macs = RandomMacs(4, 10);
    std::vector<SCategoryEntry> entries = {
        {macs[0], 12, 1, 0, 0}, {macs[1], 3, 2, 1, 1}, {macs[2], 5, 1, 2, 0},  // pay type unknown: skipped
        {macs[3], 30, 0, 0, 0},                                                // category 30: skipped
        {macs[0], 7, 3, 1, 1},                                                 // a later entry of a MAC wins
    };
    SCategorySpec spec;
    spec.timestamp = 77;
    spec.partitionId = 4;
    std::string file = CategoryFile(spec, entries);
    file[24 + 12] = '\x12';  // the two unused bytes of the second entry's MAC word
    file[24 + 13] = '\x34';
    ASSERT_TRUE(WritePartition("P_one", file));
    CCategoryCache cache;
    cache.Load(Path("P_one"));
    EXPECT_EQ(cache.GetNumOfAps(), 2u);
    CCategoryCacheItem item;
    ASSERT_TRUE(cache.GetAP(ToMac(macs[0]), &item));
    EXPECT_EQ(item.GetCategory(), 7u);
    EXPECT_EQ(item.GetLoginType(), 3);
    EXPECT_EQ(item.GetPayType(), 1);
    EXPECT_EQ(item.GetIsCaptive(), 1);
    ASSERT_TRUE(cache.GetAP(ToMac(macs[1]), &item));
    EXPECT_EQ(item.GetCategory(), 3u);
    EXPECT_FALSE(cache.GetAP(ToMac(macs[2]), &item));
    EXPECT_FALSE(cache.GetAP(ToMac(macs[3]), &item));
    std::map<DWORD, CCategoryCachePartition> partitions;
    cache.GetPartitions(&partitions);
    ASSERT_EQ(partitions.size(), 1u);
    EXPECT_EQ(partitions[4].m_timestamp, 77u);
    EXPECT_EQ(partitions[4].m_entryCount, 5u);

    // A second file with the same id: both files' records stay, the newer partition is listed.
    auto more = RandomMacs(1, 11);
    spec.timestamp = 78;
    ASSERT_TRUE(WritePartition("P_two", CategoryFile(spec, {{more[0], 1, 0, 0, 0}, {macs[1], 4, 0, 0, 0}})));
    cache.Load(Path("P_two"));
    EXPECT_EQ(cache.GetNumOfAps(), 3u);
    partitions.clear();
    cache.GetPartitions(&partitions);
    EXPECT_EQ(partitions[4].m_timestamp, 78u);
}

TEST_F(CategoryCache, FilesThatDoNotFitTheirHeaderAddNothing) {
    auto macs = RandomMacs(1, 12);
    const std::string good = CategoryFile(SCategorySpec{}, {{macs[0], 2, 0, 0, 0}});
    std::string indexAtEnd = good, hugeCount = good, recordPastEnd = good;
    Put32(indexAtEnd, 20, static_cast<uint32_t>(good.size()));
    Put32(hugeCount, 16, 0x40000000);
    Put32(recordPastEnd, 24 + 8, static_cast<uint32_t>(good.size() - 3));
    std::string empty24(24, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        size_t partitions, aps;
    };
    const Case cases[] = {
        {"good", good, 1, 1},
        {"index offset at the end", indexAtEnd, 0, 0},
        {"count past the file", hugeCount, 0, 0},
        {"record past the end", recordPastEnd, 1, 0},
        {"23 bytes", std::string(23, '\0'), 0, 0},
        {"24 bytes, no entries", empty24, 1, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WritePartition("P_case", c.bytes));
        CCategoryCache cache;
        cache.Load(Path("P_case"));
        std::map<DWORD, CCategoryCachePartition> partitions;
        cache.GetPartitions(&partitions);
        EXPECT_EQ(partitions.size(), c.partitions) << c.name;
        EXPECT_EQ(cache.GetNumOfAps(), c.aps) << c.name;
        // The same bytes from memory (the fuzz target's way in) give the same.
        CCategoryCache fromBytes;
        fromBytes.LoadFromBytes(Path("P_case"), reinterpret_cast<const BYTE*>(c.bytes.data()),
                                static_cast<DWORD>(c.bytes.size()));
        partitions.clear();
        fromBytes.GetPartitions(&partitions);
        EXPECT_EQ(partitions.size(), c.partitions) << c.name << " (from bytes)";
        EXPECT_EQ(fromBytes.GetNumOfAps(), c.aps) << c.name << " (from bytes)";
    }
}

class PartitionsDatabase : public MachineRootTest {
protected:
    // A download folder of the data folder, ending in a backslash.
    CZuvoString Downloads() {
        CZuvoString folder = NFileOpers::GetInstallPath();
        if (folder.Length() && folder.c_str()[folder.Length() - 1] != u'\\') folder += u"\\";
        return folder;
    }
};

TEST_F(PartitionsDatabase, EmptyFolderKnowsNothing) {
    auto db = CPartitionsDatabaseProbe::Make();
    auto mac = ToMac(RandomMacs(1, 13)[0]);
    EXPECT_FALSE(db->IsApVerified(mac));
    EXPECT_FALSE(db->IsApCaptive(mac));
    EXPECT_FALSE(db->GetAPCategory(mac, nullptr));
    std::vector<CPartitionData> list;
    db->GetPartitionsVector(EZuvoApVerified, list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(db->GetLatestPartitionSize(), 0u);
}

TEST_F(PartitionsDatabase, DownloadsInstallAndAnswer) {
    auto macs = RandomMacs(4, 14);
    SBloomSpec verified;
    verified.timestamp = 100;
    verified.partitionId = 9;
    ASSERT_TRUE(WritePartition("V_east", BloomFile(verified, {macs[0]})));
    SBloomSpec captive;
    captive.timestamp = 50;
    ASSERT_TRUE(WritePartition("C_east", BloomFile(captive, {macs[1]})));
    SCategorySpec category;
    category.timestamp = 30;
    category.partitionId = 2;
    ASSERT_TRUE(WritePartition("P_east", CategoryFile(category, {{macs[2], 11, 1, 0, 1}})));
    auto db = CPartitionsDatabaseProbe::Make();
    for (const char* name : {"V_east", "C_east", "P_east"}) db->Load(Downloads(), CZuvoString(name));
    for (const char* name : {"V_east", "C_east", "P_east"}) EXPECT_FALSE(DataFileExists(name)) << name;  // moved
    EXPECT_TRUE(db->IsApVerified(ToMac(macs[0])));
    EXPECT_FALSE(db->IsApCaptive(ToMac(macs[0])));
    EXPECT_TRUE(db->IsApCaptive(ToMac(macs[1])));
    CCategoryCacheItem item;
    ASSERT_TRUE(db->GetAPCategory(ToMac(macs[2]), &item));
    EXPECT_EQ(item.GetCategory(), 11u);
    EXPECT_EQ(db->GetLatestPartitionSize(), 1u);

    std::map<CZuvoString, UINT64> stamps;
    db->GetPartitionsTimestamp(&stamps);
    EXPECT_EQ(stamps.size(), 3u);
    EXPECT_EQ(stamps[CZuvoString(u"V_east")], 100u);
    EXPECT_EQ(stamps[CZuvoString(u"C_east")], 50u);
    EXPECT_EQ(stamps[CZuvoString(u"P_east")], 30u);

    // A replacement download of the same name loads in place.
    verified.timestamp = 200;
    ASSERT_TRUE(WritePartition("V_east", BloomFile(verified, {macs[3]})));
    db->Load(Downloads(), CZuvoString(u"V_east"));
    EXPECT_FALSE(db->IsApVerified(ToMac(macs[0])));
    EXPECT_TRUE(db->IsApVerified(ToMac(macs[3])));
    std::vector<CPartitionData> list;
    db->GetPartitionsVector(EZuvoApVerified, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].GetPid(), 9u);
    EXPECT_EQ(list[0].GetTimestamp(), 200u);

    // A fresh object loads the folder as it stands.
    auto again = CPartitionsDatabaseProbe::Make();
    EXPECT_TRUE(again->IsApVerified(ToMac(macs[3])));
    EXPECT_TRUE(again->GetAPCategory(ToMac(macs[2]), nullptr));
    again->Terminate();
    EXPECT_FALSE(again->IsApVerified(ToMac(macs[3])));
    EXPECT_TRUE(again->GetAPCategory(ToMac(macs[2]), nullptr));  // categories keep answering
}

TEST_F(PartitionsDatabase, DownloadedNamesMustBePlainPartitionNames) {
    struct Case {
        const char16_t* name;
        bool accepted;
    };
    for (const Case& c : {Case{u"V_ok", true}, Case{u"c1", true}, Case{u"P_cat", true}, Case{u"A9", true},
                          Case{u"X1", false}, Case{u"..\\V1", false}, Case{u"V..", false}, Case{u"V/1", false},
                          Case{u"V\\1", false}, Case{u"", false}, Case{u"p_x", false}, Case{u"C:1", false}})
        EXPECT_EQ(CPartitionsDatabase::IsPartitionFileName(CZuvoString(c.name)), c.accepted)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    // A refused name is never moved.
    ASSERT_TRUE(WritePartition("X1", BloomFile(SBloomSpec{}, {})));
    auto db = CPartitionsDatabaseProbe::Make();
    db->Load(Downloads(), CZuvoString(u"X1"));
    EXPECT_TRUE(DataFileExists("X1"));
}

TEST_F(PartitionsDatabase, DamagedVerifiedFileIsListedWithZeros) {
    // Found in the partitions folder at start (a download is checked first).
    ASSERT_TRUE(NFileOpers::CreateFolder(DataPath(u"Partitions").c_str()));
    ASSERT_TRUE(WriteDataFile(u"Partitions\\V_bad", "xy"));
    auto db = CPartitionsDatabaseProbe::Make();
    std::vector<CPartitionData> list;
    db->GetPartitionsVector(EZuvoApVerified, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].GetPid(), 0u);
    EXPECT_EQ(list[0].GetTimestamp(), 0u);
    EXPECT_EQ(db->GetLatestPartitionSize(), 0u);
}

TEST_F(PartitionsDatabase, ADamagedDownloadNeverReplacesTheInstalledPartition) {
    auto macs = RandomMacs(3, 15);
    SBloomSpec verified;
    verified.timestamp = 100;
    verified.partitionId = 3;
    SCategorySpec category;
    category.timestamp = 30;
    category.partitionId = 2;
    const std::string good[] = {BloomFile(verified, {macs[0]}), CategoryFile(category, {{macs[1], 11, 1, 0, 1}})};
    const char* names[] = {"V_sites", "P_sites"};
    auto db = CPartitionsDatabaseProbe::Make();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(WritePartition(names[i], good[i]));
        db->Load(Downloads(), CZuvoString(std::u16string(names[i], names[i] + 7).c_str()));
    }
    ASSERT_TRUE(db->IsApVerified(ToMac(macs[0])));
    ASSERT_TRUE(db->GetAPCategory(ToMac(macs[1]), nullptr));

    // Cut short, or with an index that points past the end.
    std::string badCategory = good[1];
    Put32(badCategory, 20, static_cast<uint32_t>(badCategory.size()) - 4);
    const std::string damaged[][2] = {
        {good[0].substr(0, good[0].size() - 3), good[1].substr(0, 20)},
        {std::string("garbage"), badCategory},
    };
    for (const auto& pair : damaged) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(names[i]);
            ASSERT_TRUE(WritePartition(names[i], pair[i]));
            db->Load(Downloads(), CZuvoString(std::u16string(names[i], names[i] + 7).c_str()));
            EXPECT_FALSE(DataFileExists(names[i]));  // the damaged download is dropped
            EXPECT_EQ(ReadDataFile((u"Partitions\\" + std::u16string(names[i], names[i] + 7)).c_str()), good[i]);
        }
        EXPECT_TRUE(db->IsApVerified(ToMac(macs[0])));
        EXPECT_TRUE(db->GetAPCategory(ToMac(macs[1]), nullptr));
    }
    // The installed files answer after a restart too.
    db.reset();
    auto again = CPartitionsDatabaseProbe::Make();
    EXPECT_TRUE(again->IsApVerified(ToMac(macs[0])));
    EXPECT_TRUE(again->GetAPCategory(ToMac(macs[1]), nullptr));
}

}  // namespace
