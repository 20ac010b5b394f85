#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CBinaryFile.h"
#include "CPersistData.h"
#include "MachineRootFixture.h"

namespace {

class PersistData : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { std::filesystem::create_directories(m_root.Path() + "/c/p"); }
    static constexpr const WCHAR* kFile = u"C:\\p\\s.bin";
    void Reopen(CBinaryFile& f) {
        f.Close();
        ASSERT_TRUE(f.Create(kFile, EAccessRead, EOpenExisting, true));
    }
};

TEST_F(PersistData, StringsRoundTripOnBothBufferPaths) {
    const std::string narrow255(255, 'n');
    const std::u16string wide300(300, u'\u00e9');
    const CZuvoString zuvo(u"zuvo \u65e5");
    {
        CBinaryFile f;
        ASSERT_TRUE(f.Create(kFile, EAccessWrite, EOpenCreate, false));
        CPersistData::WriteString(&f, narrow255);
        CPersistData::WriteString(&f, wide300);
        CPersistData::WriteString(&f, zuvo);
        CPersistData::WriteString(&f, std::string());
        CPersistData::WriteString(nullptr, narrow255);
    }
    CBinaryFile f;
    Reopen(f);
    EXPECT_EQ(f.GetSize(), 4u + 255 + 4 + 600 + 4 + 12 + 4);
    std::string n;
    std::u16string w;
    CZuvoString z;
    CPersistData::ReadString(&f, n);
    CPersistData::ReadString(&f, w);
    CPersistData::ReadString(&f, z);
    EXPECT_EQ(n, narrow255);
    EXPECT_EQ(w, wide300);
    EXPECT_TRUE(z == zuvo);
    // A stored empty string leaves a std::string as it was.
    CPersistData::ReadString(&f, n);
    EXPECT_EQ(n, narrow255);
}

TEST_F(PersistData, AnEmptyOrUnreadableCountEmptiesOnlyAZuvoString) {
    std::ofstream(m_root.Path() + "/c/p/s.bin", std::ios::binary) << std::string("\0\0\0\0", 4);
    CBinaryFile f;
    Reopen(f);
    std::u16string w = u"kept";
    CPersistData::ReadString(&f, w);
    EXPECT_EQ(w, u"kept");
    Reopen(f);
    CZuvoString z(u"replaced");
    CPersistData::ReadString(&f, z);
    EXPECT_TRUE(z.IsEmpty());
    z = u"again";
    CPersistData::ReadString(nullptr, z);
    EXPECT_TRUE(z.IsEmpty());
}

TEST_F(PersistData, ACountBeyondTheFileAllocatesNothingAndReadsNothing) {
    // A count of 0x7FFFFFFF characters in front of 3 bytes.
    std::ofstream(m_root.Path() + "/c/p/s.bin", std::ios::binary) << std::string(
        "\xFF\xFF\xFF\x7F"
        "abc",
        7);
    CBinaryFile f;
    Reopen(f);
    std::string n = "kept";
    CPersistData::ReadString(&f, n);
    EXPECT_EQ(n, "kept");
    EXPECT_EQ(f.GetPosition(), 7u);
    // One character more than present.
    std::ofstream(m_root.Path() + "/c/p/s.bin", std::ios::binary) << std::string(
        "\x04\0\0\0"
        "abc",
        7);
    Reopen(f);
    CPersistData::ReadString(&f, n);
    EXPECT_EQ(n, "kept");
}

}  // namespace
