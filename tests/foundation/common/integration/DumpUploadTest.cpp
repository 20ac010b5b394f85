// The FTP client and the three dump senders against a real FTP server on
// loopback (tests/fixtures/ftp_fixture.py), started by each test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

#include "CFTPToServer.h"
#include "CMachineProperty.h"
#include "CSendCaptiveInfo.h"
#include "CSendCrashInfo.h"
#include "CSendSpotInfo.h"
#include "DumpSenderNames.h"
#include "FtpFixture.h"
#include "MachineRootFixture.h"
#include "NCommonExports.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "ScopedEnv.h"
#include "ZipReader.h"
#include "platform/Paths.h"

namespace {

using zuvo::test::FtpFixture;
using zuvo::test::FtpFixtureOptions;

std::string Host(const WCHAR* path) {
    std::string host;
    zuvo::fs::ToHostPath(path, host);
    return host;
}

std::string Bytes(size_t n) {
    std::string s(n, '\0');
    std::mt19937 gen(5);
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

// Polls until done() holds or the deadline passes.
template <typename Fn>
bool WaitUntil(Fn done, int timeoutMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class FtpUpload : public zuvo::test::MachineRootTest {
protected:
    // The outside-hosts table's FTP entry points at the fixture.
    std::unique_ptr<zuvo::test::ScopedEnv> PointAt(const FtpFixture& server) {
        return std::make_unique<zuvo::test::ScopedEnv>("ZUVO_HOST_FTP", server.Endpoint());
    }
    // Uploads data under name; the codes of every call, and the progress seen.
    EFTPToServerErrorCodes Upload(const std::string& data, const WCHAR* name,
                                  std::vector<unsigned>* progress = nullptr) {
        CFTPToServer ftp(NCommonExports::GetFTPServerIP(), 0);
        auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        EFTPToServerErrorCodes rc = ftp.StartSendFileToServer(name, bytes, static_cast<unsigned>(data.size()));
        unsigned sent = 0, total = static_cast<unsigned>(data.size());
        while (rc == FTP_SUCCESS && sent != total) {
            rc = ftp.ContinueSendFileToServer(&sent, &total);
            if (progress) progress->push_back(sent);
        }
        return rc;
    }
};

TEST(FtpReplies, PassiveModeReplyGivesThePort) {
    unsigned address = 0;
    unsigned short port = 0;
    ASSERT_TRUE(
        CFTPToServer::AnalyzePassiveModeResponse("227 Entering Passive Mode (10,0,0,5,19,137)\r\n", &address, &port));
    EXPECT_EQ(port, 5001);
    EXPECT_EQ(address, 0x0500000Au);  // 10.0.0.5, read but not used
    for (const char* bad : {"227 Entering Passive Mode 10,0,0,5,19,137", "227 (10,0,0,5,19)", "227 (10,0,0,5,19,x)",
                            "227 (10,0,0,5,256,1)", "227 (1,2,3,4,0,0)", "", "227 (10, 0, 0, 5, 19, 256)",
                            "227 (10 ,0,0,5,19,137)", "227 (10,0,0,5,19, -1)", "227 (10,0,0,5,19,0137)"})
        EXPECT_FALSE(CFTPToServer::AnalyzePassiveModeResponse(bad, &address, &port)) << bad;
}

TEST(FtpReplies, PassiveModeReplyMayHaveBlanksAfterItsCommas) {
    for (const char* reply : {"227 Entering Passive Mode (10, 0, 0, 5, 19, 137)\r\n", "227 ( 10,0,0,5,\t19,137)"}) {
        unsigned address = 0;
        unsigned short port = 0;
        ASSERT_TRUE(CFTPToServer::AnalyzePassiveModeResponse(reply, &address, &port)) << reply;
        EXPECT_EQ(port, 5001) << reply;
        EXPECT_EQ(address, 0x0500000Au) << reply;
    }
}

TEST(FtpReplies, ReplyCodeIsTakenFromTheCompleteReply) {
    struct Case {
        const char* text;
        unsigned code;
        size_t end;
    } cases[] = {
        {"220 ready\r\n", 220, 11},
        {"230-Welcome\r\n and more\r\n230 Logged in\r\n331 next", 230, 39},
        {"220 ready", 0, 0},               // no line end yet
        {"230-Welcome\r\n", 0, 0},         // a multi-line reply not yet ended
        {"hello\r\n220 ready\r\n", 0, 0},  // the first line carries no code
        {"099 low\r\n", 0, 0},
        {"22 short\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        size_t end = 0;
        EXPECT_EQ(CFTPToServer::ReplyCode(c.text, std::strlen(c.text), &end), c.code) << c.text;
        if (c.code) {
            EXPECT_EQ(end, c.end) << c.text;
        }
    }
}

TEST(FtpReplies, OnlyTheCompletionCodesCountAsArrived) {
    struct Case {
        const char* reply;
        bool ok;
    } cases[] = {
        {"226 Transfer complete.\r\n", true},
        {"150 Ok\r\n226 Transfer complete, 3000 bytes\r\n", true},
        {"226 File receive OK.\r\n", true},
        {"250 File successfully transferred\r\n", true},
        {"550 Permission denied\r\n", false},
        // The code decides, not the words around it.
        {"226 Closing data connection\r\n", true},
        {"451 File not successfully transferred\r\n", false},
        {"426 Connection closed; transfer complete? No.\r\n", false},
        {"226-File successfully transferred\r\n226 0.001 seconds\r\n", true},
        {"226 Transfer complete", true},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CFTPToServer::VerifyDataTransfer(c.reply), c.ok) << c.reply;
}

TEST_F(FtpUpload, ChunksOf1460BytesReachTheServer) {
    FtpFixture server;
    auto env = PointAt(server);
    std::string data = Bytes(3000);
    std::vector<unsigned> progress;
    ASSERT_EQ(Upload(data, u"C1_U2_UN_x_CV3930_t.zip", &progress), FTP_SUCCESS);
    EXPECT_EQ(progress, (std::vector<unsigned>{1460, 2920, 3000}));
    auto uploads = server.Uploads();
    ASSERT_EQ(uploads.count("C1_U2_UN_x_CV3930_t.zip"), 1u);
    EXPECT_EQ(uploads["C1_U2_UN_x_CV3930_t.zip"], data);
}

TEST_F(FtpUpload, DataGoesToTheControlAddressWhateverThePassiveReplyNames) {
    FtpFixtureOptions options;
    options.passiveHost = "127.0.0.9";  // nothing of the fixture listens there
    FtpFixture server(options);
    auto env = PointAt(server);
    ASSERT_EQ(Upload("payload", u"p.zip"), FTP_SUCCESS);
    EXPECT_EQ(server.Uploads()["p.zip"], "payload");
}

TEST_F(FtpUpload, FailuresGiveTheirCodes) {
    {
        FtpFixtureOptions options;
        options.finalReply = "550 Permission denied";
        FtpFixture server(options);
        auto env = PointAt(server);
        EXPECT_EQ(Upload("x", u"a.zip"), FTP_TRANSFER_FAILED);
        // A name that would end the command early never reaches the server.
        EXPECT_EQ(Upload("x", u"b.zip\r\nDELE a.zip"), FTP_TRANSFER_FAILED);
        EXPECT_EQ(server.Uploads().count("a.zip"), 1u);
    }
    {
        // Another account: the default one is refused, so passive mode fails.
        FtpFixtureOptions options;
        options.user = "uploader";
        options.password = "s3cret";
        FtpFixture server(options);
        auto env = PointAt(server);
        EXPECT_EQ(Upload("x", u"c.zip"), FTP_LOGIN_FAILED);
        CMachineProperty(PROP_FTP_USER, NRegEntries::APP_PROP_PATH).Set(u"uploader");
        CMachineProperty(PROP_FTP_PASSWORD, NRegEntries::APP_PROP_PATH).Set(u"s3cret");
        EXPECT_EQ(Upload("x", u"c.zip"), FTP_SUCCESS);
        // A setting that could end the command line is refused.
        CMachineProperty(PROP_FTP_USER, NRegEntries::APP_PROP_PATH).Set(u"uploader\r\nDELE c.zip");
        EXPECT_EQ(Upload("x", u"d.zip"), FTP_LOGIN_FAILED);
        EXPECT_EQ(server.Uploads().count("c.zip"), 1u);
    }
    {
        // Nothing listens on the port any more.
        uint16_t port = 0;
        {
            FtpFixture gone;
            port = gone.Port();
        }
        zuvo::test::ScopedEnv env("ZUVO_HOST_FTP", "127.0.0.1:" + std::to_string(port));
        EXPECT_EQ(Upload("x", u"e.zip"), FTP_CONNECT_FAILED);
    }
}

class DumpSenders : public FtpUpload {
protected:
    void Write(const WCHAR* path, const std::string& bytes) { std::ofstream(Host(path), std::ios::binary) << bytes; }
    // The single upload's name and its archive's entries.
    void OneArchive(const FtpFixture& server, std::string& name, std::vector<zuvo::test::ZipEntry>& entries) {
        auto uploads = server.Uploads();
        ASSERT_EQ(uploads.size(), 1u);
        name = uploads.begin()->first;
        std::string why;
        ASSERT_TRUE(zuvo::test::ReadZip(uploads.begin()->second, entries, &why)) << why;
    }
    const std::string kTime = "[0-9]{1,2}_[0-9]{1,2}_20[0-9]{2}_[0-9]{1,2}_[0-9]{1,2}_[0-9]{1,2}";
};

TEST_F(DumpSenders, CaptiveDumpIsPackedUploadedAndErased) {
    FtpFixture server;
    auto env = PointAt(server);
    CSendCaptiveInfo sender;
    EXPECT_EQ(sender.IsCaptiveInfoAvailable(), CAPTIVE_INFO_NOTHING);
    std::string dump = "[Page]\r\nurl=http://portal.example/login\r\n" + std::string(2000, 'p');
    Write(CSendCaptiveInfo::GetCaptiveDumpFile(), dump);
    // The user name loses what could change the command or the path.
    sender.SetUser(12, 345, u"ann smith\r\n/..\\x");
    ASSERT_EQ(sender.IsCaptiveInfoAvailable(), CAPTIVE_INFO_READY);
    EXPECT_EQ(sender.IsCaptiveInfoAvailable(), CAPTIVE_INFO_READY);  // the packet waits
    sender.SendCaptiveInfoToServer();
    ASSERT_TRUE(WaitUntil([&] { return sender.IsCaptiveInfoAvailable() != CAPTIVE_INFO_UPLOADING; }));

    std::string name;
    std::vector<zuvo::test::ZipEntry> entries;
    OneArchive(server, name, entries);
    EXPECT_TRUE(
        std::regex_match(name, std::regex("C12_U345_UN_annsmith..x_CV3930_ZuvoCaptiveDump_" + kTime + "\\.zip")))
        << name;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(entries[0].name, std::regex("C12_U345_UN_annsmith..x_CV3930_CaptiveDump_" + kTime + "\\.ini")))
        << entries[0].name;
    EXPECT_EQ(entries[0].data, dump);
    EXPECT_FALSE(NFileOpers::FileExists(CSendCaptiveInfo::GetCaptiveDumpFile()));
    EXPECT_EQ(sender.IsCaptiveInfoAvailable(), CAPTIVE_INFO_NOTHING);
}

TEST_F(DumpSenders, SpotDumpIsKeptUnderATimeStampedNameWhenAsked) {
    FtpFixture server;
    auto env = PointAt(server);
    CMachineProperty(PROP_CLIENT_SAVE_SPOT_DUMP, NRegEntries::APP_PROP_PATH).Set(DWORD{1});
    CSendSpotInfo sender;
    sender.SetUser(1, 2, u"bob");
    Write(CSendSpotInfo::GetSpotDumpFile(), "spot");
    ASSERT_EQ(sender.IsSpotInfoAvailable(), SPOT_INFO_READY);
    sender.SendSpotInfoToServer();
    ASSERT_TRUE(WaitUntil([&] { return sender.IsSpotInfoAvailable() != SPOT_INFO_UPLOADING; }));

    std::string name;
    std::vector<zuvo::test::ZipEntry> entries;
    OneArchive(server, name, entries);
    EXPECT_TRUE(std::regex_match(name, std::regex("C1_U2_UN_bob_CV3930_ZuvoSpotDump_" + kTime + "\\.zip"))) << name;
    EXPECT_EQ(entries.at(0).data, "spot");
    EXPECT_FALSE(NFileOpers::FileExists(CSendSpotInfo::GetSpotDumpFile()));
    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(Host(CSendSpotInfo::GetSpotDumpFile())).parent_path()))
        kept.push_back(e.path().filename().string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(std::regex_match(kept[0], std::regex("SpotDump\\.ini[0-9]+\\.ini"))) << kept[0];
}

TEST_F(DumpSenders, AFailedUploadKeepsTheDumpForTheNextCheck) {
    FtpFixtureOptions options;
    options.finalReply = "550 Permission denied";
    FtpFixture server(options);
    auto env = PointAt(server);
    CSendCaptiveInfo sender;
    Write(CSendCaptiveInfo::GetCaptiveDumpFile(), "page");
    ASSERT_EQ(sender.IsCaptiveInfoAvailable(), CAPTIVE_INFO_READY);
    sender.SendCaptiveInfoToServer();
    ASSERT_TRUE(WaitUntil([&] { return sender.IsCaptiveInfoAvailable() != CAPTIVE_INFO_UPLOADING; }));
    EXPECT_TRUE(NFileOpers::FileExists(CSendCaptiveInfo::GetCaptiveDumpFile()));
    EXPECT_EQ(sender.IsCaptiveInfoAvailable(), CAPTIVE_INFO_READY);  // packed again
}

TEST_F(DumpSenders, WithoutAServerAddressThePacketStaysReady) {
    zuvo::test::ScopedEnv env("ZUVO_HOST_FTP", "not a host!");
    CSendSpotInfo sender;
    Write(CSendSpotInfo::GetSpotDumpFile(), "spot");
    ASSERT_EQ(sender.IsSpotInfoAvailable(), SPOT_INFO_READY);
    sender.SendSpotInfoToServer();
    ASSERT_TRUE(WaitUntil([&] { return sender.IsSpotInfoAvailable() != SPOT_INFO_UPLOADING; }));
    EXPECT_EQ(sender.IsSpotInfoAvailable(), SPOT_INFO_READY);
    EXPECT_TRUE(NFileOpers::FileExists(CSendSpotInfo::GetSpotDumpFile()));
}

TEST_F(DumpSenders, CrashDumpIsSentOncePerDump) {
    FtpFixture server;
    auto env = PointAt(server);
    std::string dump = Bytes(4000);
    // An error log far beyond the archive's margin still travels with the dump.
    std::string errorLog(3000, 'e');
    Write(NFileOpers::GetFullPath(CLIENT_MINI_DUMP_FILE), dump);
    Write(NFileOpers::GetFullPath(CLIENT_ERROR_LOG_FILE), errorLog);
    WCHAR date[257];
    ASSERT_TRUE(NFileOpers::GetFileDate(NFileOpers::GetFullPath(CLIENT_MINI_DUMP_FILE), date));

    CSendCrashInfo sender;
    sender.SetUser(7, 8, u"cy");
    ASSERT_EQ(sender.IsCrashInfoAvailable(), CRASH_INFO_READY);
    sender.SendCrashInfoToServer();
    ASSERT_TRUE(WaitUntil([&] { return sender.IsCrashInfoAvailable() != CRASH_INFO_UPLOADING; }));
    EXPECT_EQ(sender.IsCrashInfoAvailable(), CRASH_INFO_FINISHED);

    std::string name;
    std::vector<zuvo::test::ZipEntry> entries;
    OneArchive(server, name, entries);
    EXPECT_TRUE(std::regex_match(name, std::regex("C7_U8_UN_cy_CV3930_ZuvoDump_Client_" + kTime + "\\.zip"))) << name;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "C7_U8_UN_cy_CV3930_ClientDumpFile_" +
                                   std::string(date, date + std::char_traits<char16_t>::length(date)) + ".dmp");
    EXPECT_EQ(entries[0].data, dump);
    EXPECT_EQ(entries[1].name, "ERRORLOG.TXT");
    EXPECT_EQ(entries[1].data, errorLog);

    WCHAR stored[257] = {};
    ASSERT_TRUE(CMachineProperty(PROP_CLIENT_CRASH_FILE_DATE, NRegEntries::APP_PROP_PATH).GetStr(stored, 257));
    EXPECT_EQ(std::u16string(stored), std::u16string(date));

    // A later process finds the same dump already sent.
    CSendCrashInfo later;
    EXPECT_EQ(later.IsCrashInfoAvailable(), CRASH_INFO_NO_NEW);
    EXPECT_EQ(later.IsCrashInfoAvailable(), CRASH_INFO_FINISHED);
}

TEST_F(DumpSenders, NoCrashDumpMeansNothingMoreThisProcess) {
    CSendCrashInfo sender;
    EXPECT_EQ(sender.IsCrashInfoAvailable(), CRASH_INFO_NO_NEW);
    Write(NFileOpers::GetFullPath(CLIENT_MINI_DUMP_FILE), "late");
    EXPECT_EQ(sender.IsCrashInfoAvailable(), CRASH_INFO_FINISHED);
}

}  // namespace
