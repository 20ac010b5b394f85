#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CSharedMem.h"
#include "MachineRootFixture.h"
#include "platform/Sync.h"

namespace {

class SharedMemTest : public zuvo::test::MachineRootTest {};

TEST_F(SharedMemTest, TwoObjectsOfOneNameShareTheBytesAndTheMutex) {
    CSharedMem a, b;
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(a.Mem(), nullptr);
    ASSERT_TRUE(a.Open(u"ZuvoMainWindow", 64, false));
    auto* p = static_cast<unsigned char*>(a.Mem());
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    a.GetMutex().Lock();
    std::memcpy(p, "window", 7);
    a.GetMutex().Unlock();
    // A second opener sees the content, not zeros.
    ASSERT_TRUE(b.Open(u"ZuvoMainWindow", 64, true));
    EXPECT_STREQ(static_cast<const char*>(b.Mem()), "window");
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, u"ZuvoMainWindow_MUTEX");
    EXPECT_NE(m, nullptr);
    CloseHandle(m);
    // Open again on an open object: true, first name kept, nothing changed.
    EXPECT_TRUE(a.Open(u"Other", 8, true));
    EXPECT_EQ(std::u16string(a.GetName()), u"ZuvoMainWindow");
    EXPECT_EQ(a.Mem(), p);
    a.Close();
    b.Close();
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(a.Mem(), nullptr);
    // Closed by both, the block is made anew on the next open.
    ASSERT_TRUE(a.Open(nullptr, 64, false));  // the name given before is kept
    EXPECT_EQ(static_cast<const char*>(a.Mem())[0], 0);
}

TEST_F(SharedMemTest, FailuresLeaveTheObjectClosed) {
    CSharedMem s;
    EXPECT_FALSE(s.Open(u"Empty", 0, false));  // no block of no bytes
    EXPECT_FALSE(s.IsOpen());
    // With no name at all the block is private, with an unnamed mutex.
    CSharedMem priv;
    ASSERT_TRUE(priv.Open(nullptr, 16, false));
    EXPECT_EQ(std::u16string(priv.GetName()), u"");
    priv.GetMutex().Lock();
    priv.GetMutex().Unlock();
    // A name beyond 259 characters is cut there; the mutex's name must also
    // fit in MAX_PATH characters, so the longest name that opens has 254.
    std::u16string longName(300, u'n');
    CSharedMem cut;
    EXPECT_FALSE(cut.Open(longName.c_str(), 16, false));
    EXPECT_FALSE(cut.IsOpen());
    EXPECT_EQ(std::u16string(cut.GetName()).size(), 259u);
    CSharedMem longest;
    EXPECT_TRUE(longest.Open(longName.substr(0, 254).c_str(), 16, false));
}

}  // namespace
