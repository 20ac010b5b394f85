#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "CCutDumpFiles.h"
#include "MachineRootFixture.h"
#include "NCommonExports.h"
#include "NFileOpers.h"
#include "platform/Paths.h"

namespace {

class TraceDumps : public zuvo::test::MachineRootTest {
protected:
    std::string Folder() {
        std::string host;
        zuvo::fs::ToHostPath(NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME), host);
        std::filesystem::create_directories(host);
        return host;
    }
    std::string Path(int n) {
        char name[32];
        snprintf(name, sizeof name, "/TraceDump%03d.dat", n);
        return Folder() + name;
    }
    void Dump(int n, const std::string& header, const std::string& content) {
        std::ofstream(Path(n), std::ios::binary) << header << content;
    }
    // A header whose numbers are 0x0102, 0x03040506 and 7.
    const std::string kHeader = std::string("\xAA\xBB\x02\x01\x06\x05\x04\x03\x07", 9);
    CCutDumpFiles& dumps = CCutDumpFiles::GetInstance();
};

TEST_F(TraceDumps, SendsTheLowestNumberUntilAcknowledged) {
    Dump(7, kHeader, "seven");
    Dump(3, kHeader, "three!");
    ASSERT_TRUE(dumps.Config());

    unsigned char number = 99;
    unsigned short length = 0;
    SLogReport* header = nullptr;
    std::unique_ptr<unsigned char[]> content(dumps.SendFileToServer(&number, &length, &header));
    ASSERT_TRUE(content);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(content.get()), length), "three!");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Word(), 0x0102);
    EXPECT_EQ(header->Dword(), 0x03040506u);
    EXPECT_EQ(header->Byte(), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header->bytes), 9), kHeader);

    // Not acknowledged: the same file comes again.
    content.reset(dumps.SendFileToServer(&number, &length, &header));
    EXPECT_EQ(number, 3);
    EXPECT_EQ(dumps.LogExists(), header);

    dumps.HandleTransactionDone(3);
    EXPECT_FALSE(std::filesystem::exists(Path(3)));
    content.reset(dumps.SendFileToServer(&number, &length, &header));
    EXPECT_EQ(number, 7);
    dumps.HandleTransactionDone(7);
    content.reset(dumps.SendFileToServer(&number, &length, &header));
    EXPECT_FALSE(content);
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(dumps.LogExists(), nullptr);
}

TEST_F(TraceDumps, EdgesOfTheFileFormat) {
    Dump(0, kHeader, "");                                      // a header alone: content of length 0
    Dump(1, kHeader.substr(0, 8), "");                         // too short to be indexed
    Dump(2, kHeader, std::string(65535, 'm'));                 // the longest content a 16-bit length carries
    Dump(4, kHeader, std::string(65536, 'x'));                 // one byte more: never sent cut
    std::ofstream(Folder() + "/TraceDump010.dat") << kHeader;  // beyond the ten numbers
    ASSERT_TRUE(dumps.Config());

    unsigned char number = 0;
    unsigned short length = 1;
    SLogReport* header = nullptr;
    std::unique_ptr<unsigned char[]> content(dumps.SendFileToServer(&number, &length, &header));
    ASSERT_TRUE(content);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(length, 0);
    dumps.HandleTransactionDone(0);

    content.reset(dumps.SendFileToServer(&number, &length, &header));
    ASSERT_TRUE(content);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(length, 65535);
    dumps.HandleTransactionDone(2);

    // The oversized file is skipped: it leaves the index, stays on disk, and
    // the call hands no header that it dropped.
    content.reset(dumps.SendFileToServer(&number, &length, &header));
    EXPECT_FALSE(content);
    EXPECT_EQ(number, 4);
    EXPECT_EQ(header, nullptr);
    EXPECT_TRUE(std::filesystem::exists(Path(4)));
    content.reset(dumps.SendFileToServer(&number, &length, &header));
    EXPECT_FALSE(content);
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(number, 0);
}

TEST_F(TraceDumps, RemovedFilesAndUnknownNumbers) {
    Dump(5, kHeader, "five");
    ASSERT_TRUE(dumps.Config());
    std::filesystem::remove(Path(5));
    unsigned char number = 0;
    unsigned short length = 0;
    SLogReport* header = nullptr;
    EXPECT_EQ(dumps.SendFileToServer(&number, &length, &header), nullptr);
    EXPECT_EQ(number, 5);  // stays indexed until acknowledged
    EXPECT_EQ(dumps.LogExists(), header);

    // Acknowledging a number that is not indexed still erases its file.
    Dump(6, kHeader, "six");
    dumps.HandleTransactionDone(6);
    EXPECT_FALSE(std::filesystem::exists(Path(6)));
    dumps.HandleTransactionDone(5);
    EXPECT_EQ(dumps.LogExists(), nullptr);
}

}  // namespace
