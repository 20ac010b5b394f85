// The connect reply's dump in the log folder: its text against a golden
// file, where it goes, and what happens when it cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "CCMPConnect.h"
#include "HessianValues.h"
#include "MachineRootFixture.h"
#include "NCommonExports.h"
#include "NFileOpers.h"
#include "TypedHessian.h"
#include "platform/Format.h"
#include "platform/Time.h"

using namespace std::string_literals;
namespace hes = zuvo::test::hes;
using zuvo::test::QuoteBytes;
using zuvo_protocol::CCMPConnect;

namespace {

// A reply whose values show each member's sign and width in the dump.
std::string Reply() {
    auto site = [](const std::string& name, const std::string& url, const std::string& path, const std::string& hdrName,
                   const std::string& hdrValue, const std::string& body) {
        return hes::Map("zuvo.cl.VerSite", {{"name", name},
                                            {"url", url},
                                            {"path", path},
                                            {"hdrName", hdrName},
                                            {"hdrValue", hdrValue},
                                            {"body", body}});
    };
    return hes::Reply(hes::Map(
        "zuvo.cl.ResConnectV2",
        {{"resID", hes::Int(1)},
         {"header", hes::Header(4711, -2, -3, 9, 500)},
         {"status", hes::Int(0)},
         {"maxPartSize", hes::Int(-1)},
         {"description", hes::Str("")},
         {"pcNetwork", hes::Map("zuvo.cl.PcNetwork", {{"pktRetry", hes::Int(-1)},  // 16 bits: 65535
                                                      {"pktTimeout", hes::Int(3000)},
                                                      {"tplgyInterval", hes::Int(-1)},  // 4294967295
                                                      {"scanInterval", hes::Int(30)},
                                                      {"maxTplgySpots", hes::Int(50)}})},
         {"mobileNetwork", hes::kNull},
         {"verSite", hes::List("[zuvo.cl.VerSite", {site(hes::Str("Home"), hes::Str("home.test"), hes::Str("/ok.html"),
                                                         hes::kNull, hes::kNull, hes::Bin("OK\xE9")),
                                                    // U+00E9 is written as its low byte; a line feed in a
                                                    // text becomes CR LF as in any text-mode stream.
                                                    site("S\x00\x04"
                                                         "caf\xC3\xA9"s,
                                                         hes::Str("h.test"), hes::Str("/"), hes::Str("X-A"),
                                                         hes::Str("line1\nline2"), hes::kNull)})},
         {"log", hes::Map("zuvo.cl.Log", {{"fileSize", hes::Int(2000000)}, {"serverTime", hes::Long(-1)}})},
         {"update", hes::Map("zuvo.cl.Update", {{"flags", hes::Int(2)},
                                                {"zuvoVer", hes::Long(1000200030004LL)},
                                                // U+6771: its low byte is "q"
                                                {"title", "S\x00\x02T\xE6\x9D\xB1"s},
                                                {"descr", hes::kNull},
                                                {"host", hes::Str("update.test")},
                                                {"path", hes::Str("/setup.bin")},
                                                {"port", hes::Int(8080)},
                                                {"kbytes", hes::Int(4608)}})},
         {"apUrl", hes::Str("http://spot.test/")},
         {"forceOpenUrl", hes::Int(0x101)}}));  // 8 bits: 1
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::u16string DumpPath() {
    return std::u16string(NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME)) + u"\\CCMP Connect response.txt";
}

bool FileText(const std::u16string& path, std::string& text) {
    BYTE* data = nullptr;
    DWORD length = 0;
    if (!NFileOpers::GetFileData(path.c_str(), &data, &length)) return false;
    text.assign(reinterpret_cast<const char*>(data), length);
    delete[] data;
    return true;
}

std::string TimeLine(const SYSTEMTIME& t) {
    return ZuvoStrFormatA("%02hu/%02hu/%04hu %02hu:%02hu:%02hu UTC", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute,
                          t.wSecond);
}

class ConnectDump : public zuvo::test::MachineRootTest {};

TEST_F(ConnectDump, TheDumpMatchesTheGoldenFileAndItsTimeIsNow) {
    CCMPConnect message;
    const std::string reply = Reply();
    ASSERT_TRUE(message.ReadResponse(reply.data(), static_cast<uint32_t>(reply.size())));
    ASSERT_TRUE(NFileOpers::CreateFolder(NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME)));
    SYSTEMTIME before = {}, after = {};
    GetSystemTime(&before);
    message.DumpResponse();
    GetSystemTime(&after);

    std::string dump;
    ASSERT_TRUE(FileText(DumpPath(), dump));
    // The third line is the time of the dump; the golden file holds a placeholder.
    const size_t start = dump.find("\r\n", dump.find("\r\n") + 2) + 2;
    const size_t end = dump.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string time = dump.substr(start, end - start);
    EXPECT_TRUE(time == TimeLine(before) || time == TimeLine(after)) << time;
    dump.replace(start, end - start, "DD/MM/YYYY hh:mm:ss UTC");

    const std::string golden = ReadAll(ZUVO_HESSIAN_GOLDEN_DIR "/ccmp_connect_dump.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(QuoteBytes(dump), QuoteBytes(golden));
}

TEST_F(ConnectDump, EachDumpIsAppended) {
    CCMPConnect message;
    const std::string reply = Reply();
    ASSERT_TRUE(message.ReadResponse(reply.data(), static_cast<uint32_t>(reply.size())));
    ASSERT_TRUE(NFileOpers::CreateFolder(NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME)));
    message.DumpResponse();
    std::string first;
    ASSERT_TRUE(FileText(DumpPath(), first));
    message.DumpResponse();
    std::string both;
    ASSERT_TRUE(FileText(DumpPath(), both));
    ASSERT_EQ(both.size(), 2 * first.size());
    // The same lines twice (only the time may differ).
    EXPECT_EQ(both.compare(first.size(), 80, first, 0, 80), 0);
    EXPECT_EQ(both.substr(both.size() - 200), first.substr(first.size() - 200));
}

TEST_F(ConnectDump, WithoutTheLogFolderNothingIsWritten) {
    CCMPConnect message;
    const std::string reply = Reply();
    ASSERT_TRUE(message.ReadResponse(reply.data(), static_cast<uint32_t>(reply.size())));
    message.DumpResponse();
    EXPECT_FALSE(NFileOpers::FileExists(DumpPath().c_str()));
    EXPECT_FALSE(NFileOpers::FileExists(NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME)));
}

}  // namespace
