// CFile: opening by path with the framework's share modes, the length, reads
// up to the end, and failures reported without an exception.
#include <gtest/gtest.h>

#include <string>

#include "MachineRootFixture.h"
#include "platform/FileApi.h"
#include "platform/Sync.h"
#include "platform/WinError.h"
#include "platform/ui/afx/CFile.h"

namespace {

class FrameworkFile : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        MachineRootTest::SetUp();
        HANDLE f = CreateFileW(u"C:\\picture.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, f);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(f, "GIF89a-content", 14, &written, nullptr));
        CloseHandle(f);
    }
};

TEST_F(FrameworkFile, ReadsTheWholeFileAndStopsAtItsEnd) {
    CFile file;
    ASSERT_TRUE(file.Open(u"C:\\picture.bin", CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_EQ(14u, file.GetLength());
    char buffer[32] = {};
    EXPECT_EQ(10u, file.Read(buffer, 10));
    EXPECT_EQ(4u, file.Read(buffer + 10, 20));
    EXPECT_EQ(0u, file.Read(buffer + 14, 10));
    EXPECT_EQ(std::string("GIF89a-content"), std::string(buffer));
    file.Close();
    EXPECT_EQ(0u, file.GetLength());
    EXPECT_EQ(0u, file.Read(buffer, 1));
}

TEST_F(FrameworkFile, ShareModesDecideWhatOthersMayOpen) {
    const struct {
        const char* name;
        UINT share;
        bool othersRead;
        bool othersWrite;
    } cases[] = {
        {"deny write", CFile::shareDenyWrite, true, false},
        {"deny none", CFile::shareDenyNone, true, true},
        {"exclusive", CFile::shareExclusive, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        ASSERT_TRUE(file.Open(u"C:\\picture.bin", CFile::modeRead | c.share));
        const struct {
            DWORD access;
            bool allowed;
        } others[] = {{GENERIC_READ, c.othersRead}, {GENERIC_WRITE, c.othersWrite}};
        for (const auto& o : others) {
            HANDLE h = CreateFileW(u"C:\\picture.bin", o.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            EXPECT_EQ(o.allowed, h != INVALID_HANDLE_VALUE);
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            else EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
        }
    }
}

TEST_F(FrameworkFile, AMissingFileFailsWithoutThrowing) {
    CFile file;
    EXPECT_FALSE(file.Open(u"C:\\missing.gif", CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(0u, file.GetLength());
    EXPECT_FALSE(file.Open(nullptr, CFile::modeRead));
}

}  // namespace
