// The Ccmp stand-in's requests: each packet against its golden bytes, the
// fields cut to their widths, the log content split into elements, the
// request names, and traces that never show a password.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCMPReqStrings.h"
#include "CCcmpAccessReq.h"
#include "CCcmpConReport.h"
#include "CCcmpLoginReq.h"
#include "CCcmpPassRetReq.h"
#include "CCcmpReportLogFileReq.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "CTopologyBasic.h"
#include "LoggerProbe.h"
#include "SLogReport.h"

namespace ccmp_packets_test {

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The packet as the serialiser writes it; the serialiser must write exactly
// the length it reports.
std::string Bytes(const CCcmpSrvReq& request) {
    const unsigned length = request.GetCCMPPacketLength();
    std::vector<unsigned char> buffer(length + 8, 0xEE);
    unsigned char* end = request.Serialize(buffer.data());
    EXPECT_EQ(end - buffer.data(), static_cast<long>(length));
    EXPECT_EQ(buffer[length], 0xEE) << "the serialiser wrote past its length";
    return std::string(buffer.begin(), buffer.begin() + length);
}

CSsid Ssid(const char* name) {
    CSsid ssid;
    ssid.assign(name, static_cast<unsigned>(std::strlen(name)));
    return ssid;
}

// The access point of the golden login and connection report.
CTopologyBasic SampleAccessPoint() {
    CTopologyBasic ap;
    ap.SetCNRID(0x0102030405060708ull);
    ap.SetCNRSSID(Ssid("Cafe"));
    CMacAddr bssid;
    bssid.SetMacAddress(0x00, 0x11, 0x22, 0x33, 0x44, 0x55);
    ap.SetMacAddress(bssid);
    ap.SetNetworkBand(ROUTER_TYPE_INFRASTRUCTURE);
    ap.SetAPEncryptType(ENC_TYPE_AES);
    ap.SetServiceType(SERVICE_TYPE_CAPTIVE_PORTAL);
    ap.SetAPLoginType(AP_LOGIN_CREDENTIALS);
    ap.SetAccessability(ACCESSIBILITY_INTERNET);
    CIPAddr gateway;
    gateway.SetIPAddress(192, 168, 1, 1);
    ap.SetDefaultGW(gateway);
    CIPAddr mask;
    mask.SetIPAddress(255, 255, 255, 0);
    ap.SetSubnetMask(mask);
    return ap;
}

struct SGoldenRequest {
    const char* name;
    uint16_t type;
    std::function<std::unique_ptr<CCcmpSrvReq>()> build;
    std::string hex;
};

std::vector<SGoldenRequest> GoldenRequests() {
    return {
        {"access", 8,
         [] {
             auto r = std::make_unique<CCcmpAccessReq>();
             CMacAddr bssid;
             bssid.SetMacAddress(0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e);
             r->PrepareReq(Ssid("HomeNet"), bssid);
             return r;
         },
         "02"
         "01002400"
         "486f6d654e6574" +
             std::string(2 * 25, '0') +  // "HomeNet", zero padded to 32 bytes
             "02000a00"
             "001a2b3c4d5e"},
        {"login", 9,
         [] {
             auto r = std::make_unique<CCcmpLoginReq>();
             r->PrepareReq(SampleAccessPoint(), true, 0xFFFFFFFFu, "ann@example.org", "s3cret");
             return r;
         },
         "04"
         "03004000"
         "0807060504030201"
         "4361666500000000000000000000000000000000000000000000000000000000"
         "001122334455"
         "00040102"
         "0300"
         "c0a80101"
         "ffffff00"
         "04000900"
         "01ffffffff"
         "05001300616e6e406578616d706c652e6f7267"
         "06000a00733363726574"},
        {"password retrieval", 10,
         [] {
             auto r = std::make_unique<CCcmpPassRetReq>();
             r->PrepareReq(0, "ann@example.org", CMacAddr());
             return r;
         },
         "03"
         "07000c000000000000000000"
         "05001300616e6e406578616d706c652e6f7267"
         "08000a00000000000000"},
        {"connection report", 13,
         [] {
             auto r = std::make_unique<CCcmpConReport>();
             CIPAddr client;
             client.SetIPAddress(192, 168, 1, 23);
             r->PrepareReq(SampleAccessPoint(), client, 5);
             return r;
         },
         "03"
         "03004000"
         "0807060504030201"
         "4361666500000000000000000000000000000000000000000000000000000000"
         "001122334455"
         "00040102"
         "0300"
         "c0a80101"
         "ffffff00"
         "09000800c0a80117"
         "0a00050005"},
        {"log-file report", 3,
         [] {
             auto r = std::make_unique<CCcmpReportLogFileReq>();
             SLogReport header;
             for (unsigned i = 0; i < 9; ++i) header.bytes[i] = static_cast<uint8_t>(i);
             const unsigned char content[] = {'a', 'b', 'c'};
             r->LoadReportParams(&header, 7, 3, content);
             return r;
         },
         "03"
         "0b000d00000102030405060708"
         "0c00080007000000"
         "0d000700616263"},
    };
}

TEST(CcmpRequests, EachPacketMatchesItsGoldenBytes) {
    for (const SGoldenRequest& row : GoldenRequests()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CCcmpSrvReq> request = row.build();
        EXPECT_EQ(request->GetCCMPType(), row.type);
        EXPECT_EQ(ToHex(Bytes(*request)), row.hex);
        EXPECT_EQ(request->GetCCMPPacketLength(), row.hex.size() / 2);
    }
}

TEST(CcmpRequests, AnEmptyNetworkSendsZeroedNameAndAddress) {
    CCcmpAccessReq request;
    request.PrepareReq(CSsid(), CMacAddr());
    EXPECT_EQ(ToHex(Bytes(request)), "0201002400" + std::string(2 * 32, '0') + "02000a00" + std::string(2 * 6, '0'));
}

TEST(CcmpRequests, LoginTextsAreCutToTheirFieldsAndNeverReadPastThem) {
    // A user name filling its whole field has no terminator: reading stops at
    // 64 bytes (an address check would catch a read beyond the array).
    auto user = std::make_unique<char[]>(64);
    std::memset(user.get(), 'u', 64);
    auto password = std::make_unique<char[]>(13);
    std::memset(password.get(), 'p', 13);
    CCcmpLoginReq request;
    request.PrepareReq(CTopologyBasic(), false, 0, user.get(), password.get());
    const std::string bytes = Bytes(request);
    EXPECT_NE(bytes.find(FromHex("05004400") + std::string(64, 'u') + FromHex("06001100") + std::string(13, 'p')),
              std::string::npos);

    const std::string longUser(80, 'v');
    const std::string longPassword = "0123456789abcdefgh";
    request.PrepareReq(CTopologyBasic(), false, 0, longUser.c_str(), longPassword.c_str());
    const std::string cut = Bytes(request);
    EXPECT_NE(cut.find(FromHex("05004400") + std::string(64, 'v') + FromHex("06001100") + "0123456789abc"),
              std::string::npos);
    EXPECT_EQ(cut.size(), bytes.size());

    request.PrepareReq(CTopologyBasic(), false, 0, nullptr, nullptr);
    EXPECT_EQ(ToHex(Bytes(request).substr(1 + 64 + 9)), "0500040006000400");
}

TEST(CcmpRequests, LogContentIsSplitIntoElementsOfAtMost65531Bytes) {
    struct SCase {
        unsigned length;
        std::vector<unsigned> pieces;
    };
    const SCase cases[] = {{0, {0}}, {1, {1}}, {65531, {65531}}, {65532, {65531, 1}}, {65535, {65531, 4}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<unsigned char> content(c.length);
        for (unsigned i = 0; i < c.length; ++i) content[i] = static_cast<unsigned char>(i % 251);
        CCcmpReportLogFileReq request;
        request.LoadReportParams(nullptr, 1, static_cast<uint16_t>(c.length), content.data());
        const std::string bytes = Bytes(request);
        ASSERT_EQ(static_cast<unsigned char>(bytes[0]), 2 + c.pieces.size());
        size_t at = 1 + 13 + 8;  // count, header element, value element
        std::string joined;
        for (unsigned piece : c.pieces) {
            ASSERT_LE(at + 4, bytes.size());
            EXPECT_EQ(static_cast<unsigned char>(bytes[at]), 13);
            const unsigned length = static_cast<unsigned char>(bytes[at + 2]) |
                                    static_cast<unsigned char>(bytes[at + 3]) << 8;
            EXPECT_EQ(length, piece + 4);
            joined += bytes.substr(at + 4, piece);
            at += length;
        }
        EXPECT_EQ(at, bytes.size());
        EXPECT_EQ(joined, std::string(content.begin(), content.end()));
    }
}

TEST(CcmpRequests, EveryRequestNamesItsTypeAndUnknownTypesReadUnknown) {
    struct SCase {
        unsigned type;
        std::u16string name;
    };
    const SCase cases[] = {{3, u"Log File Report"},    {8, u"Access"},    {9, u"Login"},    {10, u"Password Retrieval"},
                           {13, u"Connection Report"}, {19, u"Topology"}, {21, u"Connect"}, {24, u"Registration"},
                           {26, u"Behaviour Report"},  {0, u"Unknown"},   {27, u"Unknown"}, {0xFFFFFFFFu, u"Unknown"}};
    for (const SCase& c : cases) EXPECT_EQ(std::u16string(CCMPReqStrings[c.type]), c.name) << c.type;
}

class CcmpRequestTraces : public ::testing::Test {
protected:
    void SetUp() override { CLoggerProbe::StartCapture(); }
    void TearDown() override { CLoggerProbe::StopCapture(); }
};

TEST_F(CcmpRequestTraces, ALoginTraceShowsTheUserButNoByteOfThePassword) {
    // Characters that no other field of the record holds.
    const char* password = "~^{}`!;";
    CCcmpLoginReq request;
    request.PrepareReq(SampleAccessPoint(), true, 3, "ann@example.org", password);
    request.Trace();
    const std::vector<std::string> records = CLoggerProbe::TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    const SParsedRecord parsed = SParsedRecord::Parse(records[0]);
    EXPECT_EQ(parsed.MessageId(), 7303u);
    ASSERT_GE(parsed.payload.size(), 9u);
    EXPECT_EQ(parsed.payload[0], "Login");
    EXPECT_EQ(parsed.payload[3], "Cafe");
    EXPECT_EQ(parsed.payload[7], "ann@example.org");
    for (const char* c = password; *c; ++c) EXPECT_EQ(records[0].find(*c), std::string::npos) << *c;
}

TEST_F(CcmpRequestTraces, EveryRequestTracesOneRecordWithItsNameTypeAndLength) {
    for (const SGoldenRequest& row : GoldenRequests()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CCcmpSrvReq> request = row.build();
        request->Trace();
        const std::vector<std::string> records = CLoggerProbe::TakeRecords();
        ASSERT_EQ(records.size(), 1u);
        const SParsedRecord parsed = SParsedRecord::Parse(records[0]);
        ASSERT_GE(parsed.payload.size(), 3u);
        EXPECT_EQ(parsed.payload[1], std::to_string(row.type));
        EXPECT_EQ(parsed.payload[2], std::to_string(row.hex.size() / 2));
    }
}

}  // namespace ccmp_packets_test
