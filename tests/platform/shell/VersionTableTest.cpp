// Version resources as the installer's check reads them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "platform/WinError.h"

namespace {

class VersionTable : public zuvo::test::MachineRootTest {};

// Uses the running test program as its own sample, so the version record linked into this binary
// must hold the strings queried below.
TEST_F(VersionTable, OurBinariesAnswerTheEnglishWesternTable) {
    char self[4096];
    // readlink adds no terminating null, so one byte of the buffer is held back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::u16string path = zuvo::text::FromUtf8(self);
    // Starts nonzero so that the later check for 0 proves the call wrote it.
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    // The table name joins language 0409 and code page 04e4 (1252) in hex. The second row writes
    // "E4" in capitals, so the lookup must ignore case; the third asks for a code page the record
    // lacks.
    struct Row {
        const char16_t* query;
        bool found;
    } rows[] = {
        {u"\\StringFileInfo\\040904e4\\FileVersion", true},
        {u"\\StringFileInfo\\040904E4\\ProductName", true},
        {u"\\StringFileInfo\\040904b0\\FileVersion", false},
        {u"\\StringFileInfo\\040904e4\\NoSuchName", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(zuvo::text::ToUtf8(row.query));
        LPVOID value = nullptr;
        UINT length = 0;
        // Clears the error left by an earlier row, which could otherwise satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(VerQueryValueW(block.data(), row.query, &value, &length), row.found ? TRUE : FALSE);
        // The length counts the terminating null, so more than 1 means the string is not empty.
        if (row.found) EXPECT_GT(length, 1u);
        else EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    LPVOID translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &translation, &length));
    const auto* words = static_cast<const WORD*>(translation);
    // The translation value is a pair of words, language first and then code page, matching the
    // table name 040904e4.
    EXPECT_EQ(words[0], 0x0409);
    EXPECT_EQ(words[1], 0x04e4);
}

TEST_F(VersionTable, AFileWithoutARecordHasNoResourceData) {
    // This file exists but carries no version record, which must be told apart from the missing
    // file queried after it.
    std::string host = m_root.Path() + "/Utils.dll";
    std::ofstream(host) << "not a program";
    std::u16string path = zuvo::text::FromUtf8(host);
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeW(path.c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Missing\\Utils.dll", &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
