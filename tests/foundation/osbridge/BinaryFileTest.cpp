#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "CBinaryFile.h"
#include "CClassFactory.h"
#include "MachineRootFixture.h"
#include "NTimeMan.h"

namespace {

class BinaryFile : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { std::filesystem::create_directories(m_root.Path() + "/c/b"); }
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(m_root.Path() + "/c/b/" + name, std::ios::binary) << bytes;
    }
};

TEST_F(BinaryFile, ReadAndSwapReadsBigEndianNumbers) {
    Put("n.bin", std::string("\x00\x00\x01\x02\x01\x02\x03\x04\x05\x06\x07\x08", 12));
    Put("short.bin", std::string("\x01\x02\x03", 3));
    CBinaryFile f;
    ASSERT_TRUE(f.Create(u"C:\\b\\n.bin", EAccessRead, EOpenExisting, true));
    DWORD v32 = 0;
    EXPECT_EQ(f.ReadAndSwap32(&v32), 4u);
    EXPECT_EQ(v32, 258u);
    UINT64 v64 = 0;
    EXPECT_EQ(f.ReadAndSwap64(&v64), 8u);
    EXPECT_EQ(v64, 0x0102030405060708ull);
    EXPECT_EQ(f.ReadAndSwap32(nullptr), 0u);
    CBinaryFile s;
    ASSERT_TRUE(s.Create(u"C:\\b\\short.bin", EAccessRead, EOpenExisting, true));
    v32 = 99;
    EXPECT_EQ(s.ReadAndSwap32(&v32), 3u);
    EXPECT_EQ(v32, 99u);
}

TEST_F(BinaryFile, PositionsAndSizes) {
    Put("h.bin", std::string(100, 'x'));
    CBinaryFile f;
    ASSERT_TRUE(f.Create(u"C:\\b\\h.bin", EAccessReadWrite, EOpenExisting, false));
    EXPECT_EQ(f.MoveFilePtr(10), 100u);
    EXPECT_EQ(f.GetPosition(), 10u);
    EXPECT_EQ(f.MoveToEndOfFile(), 100u);
    EXPECT_EQ(f.GetPosition(), 100u);
    EXPECT_TRUE(f.SetSize(40));
    EXPECT_EQ(f.GetSize(), 40u);
    f.Write("abc", 3);
    f.Write(nullptr, 3);
    f.Write("abc", 0);
    f.FlushToDisk();
    EXPECT_EQ(f.GetSize(), 43u);
    char buf[8];
    EXPECT_EQ(f.Read(buf, 8), 0u);  // at the end
    EXPECT_EQ(f.Read(nullptr, 8), 0u);
}

TEST_F(BinaryFile, CreateRulesAndCopiesMoveTheHandle) {
    Put("e.bin", "content");
    CBinaryFile f;
    EXPECT_FALSE(f.Create(u"C:\\b\\e.bin", EAccessRead, static_cast<EOpenType>(2), true));
    EXPECT_FALSE(f.IsValid());
    EXPECT_FALSE(f.Create(u"C:\\b\\none.bin", EAccessRead, EOpenExisting, true));
    ASSERT_TRUE(f.Create(u"C:\\b\\e.bin", EAccessWrite, EOpenCreate, false));
    EXPECT_EQ(f.GetSize(), 0u);
    // An exclusive holder keeps every other opener out.
    CBinaryFile other;
    EXPECT_FALSE(other.Create(u"C:\\b\\e.bin", EAccessRead, EOpenExisting, true));

    CBinaryFile copy(f);
    EXPECT_FALSE(f.IsValid());
    EXPECT_TRUE(copy.IsValid());
    CBinaryFile assigned;
    assigned = copy;
    EXPECT_FALSE(copy.IsValid());
    EXPECT_TRUE(assigned.IsValid());
    assigned.Close();
    EXPECT_TRUE(other.Create(u"C:\\b\\e.bin", EAccessRead, EOpenExisting, true));
    EXPECT_EQ(other.GetSize(), 0u);  // emptied by the create

    // A closed object fails quietly.
    CBinaryFile closed;
    EXPECT_EQ(closed.GetSize(), 0u);
    EXPECT_EQ(closed.GetPosition(), 0u);
    EXPECT_EQ(closed.GetLatModifiedTime(), 0u);
    IBaseInt* made = CClassFactory::GetInterface(EInterfaceType::BinaryFile);
    EXPECT_NE(dynamic_cast<IBinaryFile*>(made), nullptr);
    delete made;
}

TEST_F(BinaryFile, FileTimesReadInUtc) {
    Put("t.bin", "x");
    // 5 March 2010 14:07:09 UTC.
    struct timespec times[2] = {{1267798029, 0}, {1267798029, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (m_root.Path() + "/c/b/t.bin").c_str(), times, 0), 0);
    SSysTime st{};
    ASSERT_TRUE(NTimeMan::GetFileTime(u"C:\\b\\t.bin", st));
    EXPECT_EQ(st.wYear, 2010);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 5);
    EXPECT_EQ(st.wHour, 14);
    EXPECT_EQ(st.wMinute, 7);
    EXPECT_EQ(st.wSecond, 9);
    EXPECT_FALSE(NTimeMan::GetFileTime(u"C:\\b\\none.bin", st));

    // The UTC fields taken as local standard time: in UTC+2 the stamp is 2 hours early.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "EET-2", 1);
    tzset();
    CBinaryFile f;
    ASSERT_TRUE(f.Create(u"C:\\b\\t.bin", EAccessRead, EOpenExisting, true));
    EXPECT_EQ(f.GetLatModifiedTime(), 1267798029u - 7200u);
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
