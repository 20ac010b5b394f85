/*
 * Builds small Bloom filter partition files, loads them through CZuvoBloomFilter and checks its
 * answers about MAC addresses. The usual path is that BloomFile turns a spec and a member list
 * into bytes, WritePartition stores them under a name, and Load opens that name with kFactory,
 * which supplies the file handler and the MD5 functions. Other tests go below the filter, to the
 * handler's reads and seeks and to the digest bits that an index is cut from. The random MACs come
 * from fixed seeds, so a run repeats with the same data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "CZuvoBloomFilter.h"
#include "CZuvoPCClientFileHandler.h"
#include "MachineRootFixture.h"
#include "PartitionFiles.h"

namespace {

using namespace zuvo::test;
using zuvo::partition::BloomFile;
using zuvo::partition::SBloomSpec;

// Creation and deletion functions go in as pairs, first for the file handler and then for the MD5
// object. Static lifetime keeps the address handed to Create valid for as long as a test holds a
// filter.
const CZuvoCommCacheFactory kFactory(CZuvoPCClientFileHandler::NewML, CZuvoPCClientFileHandler::DeleteFileHandler,
                                     CZuvoPCClientMD5::NewML, CZuvoPCClientMD5::DeleteFileHandler);

struct FilterDeleter {
    void operator()(CZuvoBloomFilter* f) const { delete f; }
};
using Filter = std::unique_ptr<CZuvoBloomFilter, FilterDeleter>;

// A file that cannot be used still gives a filter object, which answers no and carries an error,
// so callers have to look at GetErrCode as well as at the pointer.
Filter Load(const char* name) { return Filter(CZuvoBloomFilter::Create(PartitionPath(name).c_str(), &kFactory)); }

// Overwrites four bytes in place, highest byte first, which is the order the handler reads. For
// example 121 becomes 00 00 00 79. The index is not checked, so at + 4 must not exceed the size of
// the string.
void Put32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

class BloomFilter : public MachineRootTest {};

TEST_F(BloomFilter, MembersAnswerYesAndFalsePositivesStayWithinTheBound) {
    SBloomSpec spec;
    spec.exponent = 16;
    spec.hashCount = 4;
    auto members = RandomMacs(1000, 1);
    ASSERT_TRUE(WritePartition("V_members", BloomFile(spec, members)));
    Filter filter = Load("V_members");
    ASSERT_TRUE(filter);
    ASSERT_EQ(filter->GetErrCode(), EZuvo_CC_Success);
    // A Bloom filter may wrongly say yes but must not wrongly say no, so one miss among the
    // members is a failure.
    for (const Mac& mac : members) ASSERT_TRUE(filter->IsMacExists(mac.data()));

    std::set<Mac> known(members.begin(), members.end());
    auto others = RandomMacs(100000, 2);
    int falsePositives = 0, tested = 0;
    for (const Mac& mac : others) {
        // A random MAC may happen to be a member, and a yes for it would be correct, so it is left
        // out of both counters.
        if (known.count(mac)) continue;
        ++tested;
        falsePositives += filter->IsMacExists(mac.data()) ? 1 : 0;
    }
    // (1 - e^(-kn/m))^k for k = 4, n = 1000, m = 2^16: about 1.2e-5, so about
    // 1.2 expected; a margin of a few times the expectation keeps the test
    // deterministic for its fixed seeds and still catches a broken hash.
    double rate = std::pow(1.0 - std::exp(-4.0 * 1000 / 65536), 4);
    // With 100,000 tested the expectation is about 1.23; five times that is 6.1, rounded up to 7,
    // and the 3 added makes the limit 10.
    EXPECT_LE(falsePositives, static_cast<int>(std::ceil(5 * rate * tested)) + 3);
    // m_size holds the number of members, not a size in bytes or bits.
    EXPECT_EQ(filter->GetHeader()->m_size, 1000);
}

// Starts from one good image and changes one thing per case, so that the expected error can be put
// down to that change.
TEST_F(BloomFilter, DamagedOrForeignFilesNeverReportMembers) {
    SBloomSpec spec;
    spec.exponent = 8;
    spec.hashCount = 2;
    auto members = RandomMacs(5, 3);
    const std::string good = BloomFile(spec, members);
    struct Case {
        const char* name;
        std::string bytes;
        EZuvo_CC_Errs error;
    };
    // Each copy gets a single header word changed below. By these offsets the version is at 0, the
    // exponent at 20, the hash count at 24, the start of the bits at 28 and the digest offsets
    // from 32 on, four bytes each.
    std::string version2 = good, tooManyHashes = good, exponent0 = good, exponent32 = good, offsetPastDigest = good,
                negativeOffset = good, bitsInHeader = good;
    Put32(version2, 0, 2);
    Put32(tooManyHashes, 24, 65);
    Put32(exponent0, 20, 0);
    Put32(exponent32, 20, 32);
    // The digest has 128 bits and an index takes 8 here, so 120 is the last start that fits. At
    // 121 the index would need bits 121 to 128, one past the end.
    Put32(offsetPastDigest, 32, 128 - 8 + 1);
    Put32(negativeOffset, 36, 0xFFFFFFFF);
    // Two digest offsets fill bytes 32 to 39, so bits said to start at 32 would overlap them.
    Put32(bitsInHeader, 28, 32);
    const Case cases[] = {
        {"good", good, EZuvo_CC_Success},
        {"version 2", version2, EZuvo_CC_BadVersion},
        {"empty", "", EZuvo_CC_BadHeader},
        {"ends inside the header", good.substr(0, 30), EZuvo_CC_BadHeader},
        {"one byte more", good + "x", EZuvo_CC_BadLength},
        {"one byte less", good.substr(0, good.size() - 1), EZuvo_CC_BadLength},
        {"65 hashes", tooManyHashes, EZuvo_CC_BadHeader},
        {"exponent 0", exponent0, EZuvo_CC_BadHeader},
        {"exponent 32", exponent32, EZuvo_CC_BadHeader},
        {"digest offset past the digest", offsetPastDigest, EZuvo_CC_BadHeader},
        {"negative digest offset", negativeOffset, EZuvo_CC_BadHeader},
        {"bits over the offsets", bitsInHeader, EZuvo_CC_BadHeader},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WritePartition("V_case", c.bytes)) << c.name;
        Filter filter = Load("V_case");
        ASSERT_TRUE(filter) << c.name;
        EXPECT_EQ(filter->GetErrCode(), c.error) << c.name;
        // The MAC asked for is a real member of the image the cases were cut from, so a no comes
        // from the rejection of the file and not from the bits.
        EXPECT_EQ(filter->IsMacExists(members[0].data()), c.error == EZuvo_CC_Success) << c.name;
        if (c.error == EZuvo_CC_BadHeader || c.error == EZuvo_CC_BadVersion) {
            EXPECT_EQ(filter->GetHeader()->m_hashCount, 0) << c.name;  // an empty header
        }
    }
    // A file that does not exist is reported like an empty one: there is a filter object, and its
    // error is the bad header.
    Filter missing = Load("V_missing");
    EXPECT_EQ(missing->GetErrCode(), EZuvo_CC_BadHeader);
    // No factory, no filter.
    CZuvoCommCacheFactory incomplete(CZuvoPCClientFileHandler::NewML, nullptr, CZuvoPCClientMD5::NewML, nullptr);
    // The two deletion functions are null here. Unlike a damaged file, this gives no object at
    // all, even though V_case exists.
    EXPECT_EQ(CZuvoBloomFilter::Create(PartitionPath("V_case").c_str(), &incomplete), nullptr);
}

// A MAC is ruled out when one of its hashes finds a clear bit. Without hashes nothing can rule it
// out, so the file loads as valid and says yes to everybody, though its member list is empty.
TEST_F(BloomFilter, NoHashesMeansEveryMacIsAMember) {
    SBloomSpec spec;
    spec.exponent = 8;
    spec.hashCount = 0;
    ASSERT_TRUE(WritePartition("V_all", BloomFile(spec, {})));
    Filter filter = Load("V_all");
    ASSERT_EQ(filter->GetErrCode(), EZuvo_CC_Success);
    for (const Mac& mac : RandomMacs(10, 4)) EXPECT_TRUE(filter->IsMacExists(mac.data()));
}

TEST_F(BloomFilter, FileNames) {
    ASSERT_TRUE(WritePartition("Vname", BloomFile(SBloomSpec{}, {})));
    Filter filter = Load("Vname");
    char buffer[64];
    // The length goes in as the room in the buffer, terminator included, and comes back as the
    // number of characters without it: 6 in, 5 out. It has to be set again before the next call.
    int length = 6;  // "Vname" and its terminator
    ASSERT_EQ(filter->GetFileNameOnly(buffer, length), EZuvo_CC_Success);
    EXPECT_EQ(std::string(buffer), "Vname");
    EXPECT_EQ(length, 5);
    length = 5;
    EXPECT_EQ(filter->GetFileNameOnly(buffer, length), EZuvo_CC_BufferTooSmall);
    EXPECT_TRUE(filter->ComparePath(PartitionPath("Vname").c_str()));
    // The comparison respects case, so two names that differ only in case are different files.
    EXPECT_FALSE(filter->ComparePath(PartitionPath("VNAME").c_str()));
}

// The steps share one read position and depend on their order. The file is loaded by the first
// read, not by NewL, which is why the seek before it fails.
TEST_F(BloomFilter, HandlerReadsBigEndianAndStopsAtTheEnd) {
    ASSERT_TRUE(WritePartition("Vbytes", std::string("\x01\x02\x03\x04\x05\x06\x07", 7)));
    std::string path = PartitionPath("Vbytes");
    CZuvoPCClientFileHandler* handler = CZuvoPCClientFileHandler::NewL(path.c_str());
    int value = 0;
    ASSERT_EQ(handler->Seek(0), EZuvo_CC_NotLoaded);  // nothing loaded yet
    ASSERT_EQ(handler->ReadInt32(value), EZuvo_CC_Success);
    EXPECT_EQ(value, 0x01020304);
    EXPECT_EQ(handler->ReadInt32(value), EZuvo_CC_FileError);  // 3 left
    EXPECT_EQ(value, 0);
    EXPECT_EQ(handler->ReadByte(), 5);  // the position did not move
    // Position 7 is the end of the seven bytes, and a seek there is refused. Seeking to 3 leaves
    // bytes 04 to 07 for the read that follows.
    EXPECT_EQ(handler->Seek(7), EZuvo_CC_FileError);
    EXPECT_EQ(handler->Seek(3), EZuvo_CC_Success);
    EXPECT_EQ(handler->ReadInt32(value), EZuvo_CC_Success);  // exactly 4 left
    EXPECT_EQ(value, 0x04050607);
    EXPECT_EQ(handler->ReadByte(), -1);
    // The new name is refused and the handler keeps its old path, as the comparison after it
    // shows.
    EXPECT_EQ(handler->SetFullFileName("other"), EZuvo_CC_FileError);
    EXPECT_TRUE(handler->ComparePath(path.c_str()));
    char small[4];
    int length = 4;
    EXPECT_EQ(handler->GetFullFileName(small, length), EZuvo_CC_BufferTooSmall);
    CZuvoPCClientFileHandler::DeleteFileHandler(handler);
    CZuvoPCClientFileHandler::DeleteFileHandler(nullptr);
}

// A handler made from bytes in memory (the fuzz target's way in) serves
// them as the file handler serves a file's, and a filter over it answers as
// the file's filter does.
const std::string* g_memoryFile = nullptr;
// The factory's function receives a path and nothing else, so the bytes have to come through
// g_memoryFile, which must be set before a filter is created with this function.
MZuvoFileHandler* NewMemoryHandler(const char* path) {
    return CZuvoPCClientFileHandler::NewFromBytes(path, reinterpret_cast<const BYTE*>(g_memoryFile->data()),
                                                  g_memoryFile->size());
}

TEST_F(BloomFilter, FilterFromBytesAnswersAsTheFile) {
    SBloomSpec spec;
    spec.exponent = 12;
    spec.hashCount = 3;
    auto members = RandomMacs(50, 3);
    const std::string bytes = BloomFile(spec, members);
    ASSERT_TRUE(WritePartition("V_file", bytes));
    Filter fromFile = Load("V_file");
    g_memoryFile = &bytes;
    // Declared before the filter that takes its address, so it is destroyed after that filter.
    const CZuvoCommCacheFactory memory(NewMemoryHandler, CZuvoPCClientFileHandler::DeleteFileHandler,
                                       CZuvoPCClientMD5::NewML, CZuvoPCClientMD5::DeleteFileHandler);
    Filter fromBytes(CZuvoBloomFilter::Create(PartitionPath("V_file").c_str(), &memory));
    ASSERT_TRUE(fromFile && fromBytes);
    EXPECT_EQ(fromBytes->GetErrCode(), EZuvo_CC_Success);
    for (const Mac& mac : members) EXPECT_TRUE(fromBytes->IsMacExists(mac.data()));
    // Both filters must agree on strangers too, including any false positive, since they hold the
    // same bits.
    for (const Mac& mac : RandomMacs(2000, 4))
        EXPECT_EQ(fromBytes->IsMacExists(mac.data()), fromFile->IsMacExists(mac.data()));
    char name[32];
    int length = sizeof name;
    ASSERT_EQ(fromBytes->GetFileNameOnly(name, length), EZuvo_CC_Success);
    EXPECT_STREQ(name, "V_file");

    // Zero bytes give no handler, so a caller has to expect null.
    EXPECT_EQ(CZuvoPCClientFileHandler::NewFromBytes("V_empty", reinterpret_cast<const BYTE*>(""), 0), nullptr);
    g_memoryFile = nullptr;
}

// Bits are counted from the top of the first byte. A5 3C is 1010 0101 0011 1100, so four bits from
// bit 6 are 01 from the first byte and 00 from the second, which makes 4.
TEST(BloomHash, IndexesStartAtTheirDigestBit) {
    const unsigned char digest[16] = {0xA5, 0x3C};
    struct Case {
        int start, bits;
        long long index;
    };
    for (const Case& c : {Case{4, 4, 0x5}, Case{6, 4, 0x4}, Case{0, 8, 0xA5}, Case{0, 16, 0xA53C}, Case{1, 3, 0x2}})
        EXPECT_EQ(CZuvoPCClientMD5::GetIndexResult(digest, c.start, c.bits), c.index) << c.start << " " << c.bits;
}

}  // namespace
