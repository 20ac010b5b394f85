/*
 * Loads partition files into a CZuvoCommCacheMngr and checks which of them answer for a MAC, which
 * slot a file takes and what is left on disk. A file's first letter picks its kind, and IsExists
 * asks the files of one kind. With multi-file on, the loaded files of that kind answer together;
 * with it off, slot 0 alone does. The tests follow a file through loading, becoming current,
 * reloading, replacement by a download and eviction, and also cover the black list and the stored
 * last error.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CZuvoCommCacheMngr.h"
#include "CZuvoPCClientFileHandler.h"
#include "MachineRootFixture.h"
#include "PartitionFiles.h"

namespace {

using namespace zuvo::test;
using zuvo::partition::BloomFile;
using zuvo::partition::SBloomSpec;

// The file count sets how many slots there are before an older file has to give way. The four
// functions are the same creation and deletion pairs that a filter's factory takes.
std::unique_ptr<CZuvoCommCacheMngr> Manager(int files, bool multiFile) {
    return std::unique_ptr<CZuvoCommCacheMngr>(CZuvoCommCacheMngr::Create(
        files, multiFile, CZuvoPCClientFileHandler::NewML, CZuvoPCClientFileHandler::DeleteFileHandler,
        CZuvoPCClientMD5::NewML, CZuvoPCClientMD5::DeleteFileHandler));
}

// An exponent of 12 gives 4096 bits. Even the largest list used here, 52 MACs with three hashes,
// sets at most 156 of them, so a chance yes is very unlikely. The timestamp goes into the header
// and is separate from the file's modification time.
std::string Partition(const std::vector<Mac>& macs, int64_t timestamp = 1) {
    SBloomSpec spec;
    spec.exponent = 12;
    spec.hashCount = 3;
    spec.timestamp = timestamp;
    return BloomFile(spec, macs);
}

class CacheManager : public MachineRootTest {};

// The headers of these files carry the same timestamp, so it is the modification time on disk that
// picks the one to go. The evicted file is deleted from the disk as well as from memory.
TEST_F(CacheManager, FullKindGivesWayToItsOldestFile) {
    auto manager = Manager(10, true);
    auto macs = RandomMacs(11, 5);
    for (int i = 0; i < 10; ++i) {
        std::string name = "V" + std::to_string(i);
        // One MAC per file, so a yes or no for a MAC tells whether its file is still loaded.
        ASSERT_TRUE(WritePartition(name.c_str(), Partition({macs[i]})));
        // File 3 is the oldest; the others are newer, file 9 the newest.
        ASSERT_TRUE(SetModified(name.c_str(), i == 3 ? 1000000 : 2000000 + i));
        ASSERT_EQ(manager->AddOrSetFileAsCurrent(PartitionPath(name.c_str()).c_str(), false), EZuvo_CC_Success);
    }
    EXPECT_EQ(manager->Count(EZuvoApVerified), 10);
    ASSERT_TRUE(WritePartition("V10", Partition({macs[10]})));
    // The ten slots are taken, so this load has to push out V3 first.
    ASSERT_EQ(manager->AddOrSetFileAsCurrent(PartitionPath("V10").c_str(), false), EZuvo_CC_Success);
    EXPECT_FALSE(DataFileExists("V3"));
    EXPECT_TRUE(DataFileExists("V9"));
    // The newcomer takes over the freed slot 3; the other files are not moved up.
    EXPECT_TRUE((*manager)[EZuvoApVerified][3]->ComparePath(PartitionPath("V10").c_str()));
    EXPECT_FALSE(manager->IsExists(macs[3].data(), EZuvoApVerified));
    EXPECT_TRUE(manager->IsExists(macs[10].data(), EZuvoApVerified));
    EXPECT_TRUE(manager->IsExists(macs[9].data(), EZuvoApVerified));
    EXPECT_EQ(manager->GetLastErr(), EZuvo_CC_Success);  // the deletion worked
}

// One manager goes through the whole sequence, and each step builds on the slots and the disk
// contents left by the one before it.
TEST_F(CacheManager, KindsCurrentFileAndReloads) {
    auto macs = RandomMacs(3, 6);
    ASSERT_TRUE(WritePartition("vFirst", Partition({macs[0]})));
    ASSERT_TRUE(WritePartition("VSecond", Partition({macs[1]})));
    ASSERT_TRUE(WritePartition("Cportal", Partition({macs[2]})));
    ASSERT_TRUE(WritePartition("Xother", Partition({macs[2]})));
    auto single = Manager(4, false);
    // Both v and V lead to the verified kind. Xother is skipped but still returns success, so
    // success alone does not prove that a file was loaded.
    for (const char* name : {"vFirst", "VSecond", "Cportal", "Xother"})
        EXPECT_EQ(single->AddOrSetFileAsCurrent(PartitionPath(name).c_str(), false), EZuvo_CC_Success) << name;
    EXPECT_EQ(single->Count(EZuvoApVerified), 2);
    EXPECT_EQ(single->Count(EZuvoApCaptive), 1);
    EXPECT_EQ(single->Count(EZuvoApIgnored), 0);  // an unknown first letter loads nothing
    // Multi-file off: only the current file (slot 0) answers.
    EXPECT_TRUE(single->IsExists(macs[0].data(), EZuvoApVerified));
    EXPECT_FALSE(single->IsExists(macs[1].data(), EZuvoApVerified));
    EXPECT_TRUE(single->IsExists(macs[2].data(), EZuvoApCaptive));
    // An already loaded file becomes current without reading the disk again.
    ASSERT_TRUE(WritePartition("VSecond", "ab"));  // ends inside the header
    EXPECT_EQ(single->AddOrSetFileAsCurrent(PartitionPath("VSecond").c_str(), false), EZuvo_CC_Success);
    EXPECT_TRUE(single->IsExists(macs[1].data(), EZuvoApVerified));
    // vFirst is still loaded, but it has left slot 0 and so no longer answers.
    EXPECT_FALSE(single->IsExists(macs[0].data(), EZuvoApVerified));
    // With reload the file is read again, in its own slot: now it is damaged.
    EXPECT_EQ(single->AddOrSetFileAsCurrent(PartitionPath("VSecond").c_str(), true), EZuvo_CC_BadHeader);
    // The failed reload does not free the slot, so the count stays at 2 while the MAC is no longer
    // found.
    EXPECT_EQ(single->Count(EZuvoApVerified), 2);
    EXPECT_FALSE(single->IsExists(macs[1].data(), EZuvoApVerified));
    // A damaged file keeps its slot until a good one replaces it in place.
    ASSERT_TRUE(WritePartition("VSecond", Partition({macs[1]})));
    // Reload is off, yet the disk is read: a loaded copy is reused only if it is good, and this
    // one is damaged.
    EXPECT_EQ(single->AddOrSetFileAsCurrent(PartitionPath("VSecond").c_str(), false), EZuvo_CC_Success);
    EXPECT_TRUE((*single)[EZuvoApVerified][0]->ComparePath(PartitionPath("VSecond").c_str()));
    EXPECT_TRUE(single->IsExists(macs[1].data(), EZuvoApVerified));
}

// Each of the two lists holds a different MAC, so the answers show which version is in memory,
// while the bytes on disk are compared separately.
TEST_F(CacheManager, DownloadReplacesTheLoadedFileInPlace) {
    auto manager = Manager(3, true);
    auto macs = RandomMacs(2, 7);
    ASSERT_TRUE(WritePartition("Vlist", Partition({macs[0]})));
    ASSERT_EQ(manager->AddOrSetFileAsCurrent(PartitionPath("Vlist").c_str(), false), EZuvo_CC_Success);
    // The name does not start with V. The file counts as verified because it is installed under
    // its final name, Vlist.
    ASSERT_TRUE(WritePartition("download.tmp", Partition({macs[1]}, 5)));
    EXPECT_EQ(
        manager->AddDownloadedFileAndRename(PartitionPath("download.tmp").c_str(), PartitionPath("Vlist").c_str()),
        EZuvo_CC_Success);
    EXPECT_EQ(manager->Count(EZuvoApVerified), 1);
    EXPECT_FALSE(manager->IsExists(macs[0].data(), EZuvoApVerified));
    EXPECT_TRUE(manager->IsExists(macs[1].data(), EZuvoApVerified));
    // The first list was written with timestamp 1, so a 5 shows that the header in memory was
    // replaced too.
    EXPECT_EQ(manager->GetAt(EZuvoApVerified, 0)->GetHeader()->m_timestamp, 5);
    EXPECT_FALSE(DataFileExists("download.tmp"));
    // A download that cannot be copied keeps the installed file.
    EXPECT_EQ(manager->AddDownloadedFileAndRename(PartitionPath("absent").c_str(), PartitionPath("Vlist").c_str()),
              EZuvo_CC_FileError);
    EXPECT_TRUE(manager->IsExists(macs[1].data(), EZuvoApVerified));
    EXPECT_TRUE(DataFileExists("Vlist"));
    // So does a damaged one, which is checked before anything is replaced and then dropped.
    const std::string installed = ReadDataFile(u"Vlist");
    const std::string whole = Partition({macs[0]}, 9);
    // One byte is cut off the end, so the header is still whole and the fault lies in the length.
    // The timestamp of 9 and the other MAC make this list differ from the installed one.
    ASSERT_TRUE(WritePartition("download.tmp", whole.substr(0, whole.size() - 1)));
    EXPECT_NE(
        manager->AddDownloadedFileAndRename(PartitionPath("download.tmp").c_str(), PartitionPath("Vlist").c_str()),
        EZuvo_CC_Success);
    EXPECT_FALSE(DataFileExists("download.tmp"));
    // The bytes on disk are compared as well as the answers, because a filter in memory could
    // still be good while its file had been overwritten.
    EXPECT_EQ(ReadDataFile(u"Vlist"), installed);
    EXPECT_TRUE(manager->IsExists(macs[1].data(), EZuvoApVerified));
}

// The file holds all 52 MACs, so a no can come only from the black list. The list has room for 50
// and then starts again at its first place.
TEST_F(CacheManager, BlackListedMacsAreNeverReported) {
    auto manager = Manager(2, true);
    auto macs = RandomMacs(52, 8);
    ASSERT_TRUE(WritePartition("Vmany", Partition(macs)));
    ASSERT_EQ(manager->AddOrSetFileAsCurrent(PartitionPath("Vmany").c_str(), false), EZuvo_CC_Success);
    // Adds macs[0] to macs[50], which is 51 entries. The last one takes the place of macs[0], and
    // macs[51] is not listed at all.
    for (int i = 0; i < 51; ++i) manager->AddToBlackList(macs[i].data());
    EXPECT_TRUE(manager->IsExists(macs[0].data(), EZuvoApVerified));  // overwritten by the 51st
    EXPECT_FALSE(manager->IsExists(macs[1].data(), EZuvoApVerified));
    EXPECT_FALSE(manager->IsExists(macs[50].data(), EZuvoApVerified));
    EXPECT_TRUE(manager->IsExists(macs[51].data(), EZuvoApVerified));
    // Loading any file empties the list.
    ASSERT_EQ(manager->AddOrSetFileAsCurrent(PartitionPath("Vmany").c_str(), true), EZuvo_CC_Success);
    EXPECT_TRUE(manager->IsExists(macs[1].data(), EZuvoApVerified));
}

// The stored error outlives later calls that succeed. Reading it resets it, so a second read in a
// row gives success.
TEST_F(CacheManager, LastErrorIsReadOnce) {
    auto manager = Manager(1, true);
    ASSERT_TRUE(WritePartition("Va", Partition({})));
    ASSERT_TRUE(WritePartition("Vb", Partition({})));
    // Set after the write, since writing the file would give it a new time. With one slot and a
    // holder that cannot be evicted, Vb finds no room.
    ASSERT_TRUE(SetModified("Va", 0));  // no positive time: cannot give way
    EXPECT_EQ(manager->AddOrSetFileAsCurrent(PartitionPath("Va").c_str(), false), EZuvo_CC_Success);
    EXPECT_EQ(manager->AddOrSetFileAsCurrent(PartitionPath("Vb").c_str(), false), EZuvo_CC_NoSlot);
    // Va was not pushed out by the failed attempt. This call returns its own success and leaves
    // the earlier NoSlot waiting for GetLastErr.
    EXPECT_EQ(manager->AddOrSetFileAsCurrent(PartitionPath("Va").c_str(), false), EZuvo_CC_Success);
    EXPECT_EQ(manager->GetLastErr(), EZuvo_CC_NoSlot);
    EXPECT_EQ(manager->GetLastErr(), EZuvo_CC_Success);
}

}  // namespace
