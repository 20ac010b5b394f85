// The Ccmp stand-in against its Java twin in the Hessian peer (the service's
// side of the format): the twin reads our requests field by field and writes
// the same bytes from those fields, we read the responses it writes, and it
// refuses what the format does not allow, naming the element.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CCcmpAccessReq.h"
#include "CCcmpAccessRes.h"
#include "CCcmpConReport.h"
#include "CCcmpConnReportRes.h"
#include "CCcmpLogFileReportRes.h"
#include "CCcmpLoginReq.h"
#include "CCcmpLoginRes.h"
#include "CCcmpPassRetReq.h"
#include "CCcmpPassRetRes.h"
#include "CCcmpReportLogFileReq.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "CTopologyBasic.h"
#include "CZuvoHessian.h"
#include "HessianPeer.h"
#include "HessianValues.h"
#include "SLogReport.h"

namespace ccmp_twin_test {

namespace hw = hessian::wrappers;

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string PacketBytes(const CCcmpSrvReq& request) {
    std::string bytes(request.GetCCMPPacketLength(), '\0');
    request.Serialize(reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

// A field's text: binaries as hexadecimal, anything else as the tests
// describe Hessian values.
std::string FieldText(const hw::Object* value) {
    if (value && value->classname() == "Binary") return "0x" + Hex(static_cast<const hw::Binary*>(value)->value());
    return zuvo::test::Describe(value);
}

using Fields = std::vector<std::pair<std::string, hw::Object*>>;

class CcmpTwin : public zuvo::test::ServerPeerTest {
protected:
    void SetUp() override {
        ServerPeerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_facade.CreateConnection(s_server->c_str(), zuvo::test::HessianPeer::kPath));
    }

    // The reply of one call; the arguments are freed here.
    hw::Object* Call(const char* method, hw::List::list_type args) {
        hw::List list(std::move(args));
        hw::Object* out = nullptr;
        const bool ok = m_facade.CallMethod(method, &out, &list);
        for (hw::Object* value : list.value()) zuvo::test::FreeTree(value);
        EXPECT_TRUE(ok) << method;
        return out;
    }

    // What the twin reads from the packet: "name=value" per field, in key
    // order, or the fault's text.
    std::string TwinRead(const char* packet, const std::string& bytes) {
        hw::Object* out = Call("ccmpRead", {new hw::String(packet), new hw::Binary(bytes)});
        std::string text;
        if (auto* map = dynamic_cast<hw::Map*>(out)) {
            for (const auto& [key, value] : map->entries()) text += key + "=" + FieldText(value) + " ";
        } else {
            text = zuvo::test::Describe(out);
        }
        zuvo::test::FreeTree(out);
        return text;
    }

    // The packet the twin writes from the fields, or "" with the fault recorded.
    std::string TwinWrite(const char* packet, const Fields& fields, std::string* fault = nullptr) {
        hw::Map::map_type map;
        for (const auto& [key, value] : fields) map[key] = value;
        hw::Object* out = Call("ccmpWrite", {new hw::String(packet), new hw::Map(std::move(map))});
        std::string bytes;
        if (out && out->classname() == "Binary") {
            bytes = static_cast<hw::Binary*>(out)->value();
        } else if (fault) {
            *fault = zuvo::test::Describe(out);
        } else {
            ADD_FAILURE() << packet << ": " << zuvo::test::Describe(out);
        }
        zuvo::test::FreeTree(out);
        return bytes;
    }

    CZuvoHessian m_facade;
};

CTopologyBasic TwinAccessPoint() {
    CTopologyBasic ap;
    ap.SetCNRID(0x0102030405060708ull);
    CSsid ssid;
    ssid.assign("Caf\xE9", 4);
    ap.SetCNRSSID(ssid);
    CMacAddr bssid;
    bssid.SetMacAddress(0x00, 0x11, 0x22, 0x33, 0x44, 0x55);
    ap.SetMacAddress(bssid);
    ap.SetNetworkBand(ROUTER_TYPE_ADHOC);
    ap.SetAPEncryptType(ENC_TYPE_TKIP);
    ap.SetServiceType(SERVICE_TYPE_CAPTIVE_PORTAL);
    ap.SetAPLoginType(AP_LOGIN_ACCEPT_TERMS);
    ap.SetAccessability(ACCESSIBILITY_NO_INTERNET);
    CIPAddr gateway;
    gateway.SetIPAddress(10, 1, 2, 254);
    ap.SetDefaultGW(gateway);
    CIPAddr mask;
    mask.SetIPAddress(255, 255, 0, 0);
    ap.SetSubnetMask(mask);
    return ap;
}

const std::string kTwinAccessPointFields =
    "accessibility=Integer(2) band=Integer(1) bssid=0x001122334455 cnrId=Long(72623859790382856) "
    "encryption=Integer(3) gateway=String(\"10.1.2.254\") loginType=Integer(1) service=Integer(1) "
    "ssid=0x436166e9" +
    std::string(56, '0') + " subnetMask=String(\"255.255.0.0\") ";

Fields TwinAccessPointValues() {
    std::string ssid("Caf\xE9", 4);
    ssid.resize(32, '\0');
    return {{"cnrId", new hw::Long(0x0102030405060708ll)},
            {"ssid", new hw::Binary(ssid)},
            {"bssid", new hw::Binary(std::string("\x00\x11\x22\x33\x44\x55", 6))},
            {"band", new hw::Integer(1)},
            {"encryption", new hw::Integer(3)},
            {"service", new hw::Integer(1)},
            {"loginType", new hw::Integer(1)},
            {"accessibility", new hw::Integer(2)},
            {"gateway", new hw::String("10.1.2.254")},
            {"subnetMask", new hw::String("255.255.0.0")}};
}

Fields Join(Fields a, const Fields& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(CcmpTwin, TheTwinReadsEachOfOurRequestsFieldByFieldAndWritesTheSameBytes) {
    struct SRow {
        const char* packet;
        std::unique_ptr<CCcmpSrvReq> request;
        std::string fields;
        Fields values;
    };
    std::vector<SRow> rows;
    {
        auto r = std::make_unique<CCcmpAccessReq>();
        CMacAddr bssid;
        bssid.SetMacAddress(0xfe, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e);
        CSsid ssid;
        ssid.assign("Home\x01|Net", 9);
        r->PrepareReq(ssid, bssid);
        std::string ssidBytes("Home\x01|Net", 9);
        ssidBytes.resize(32, '\0');
        rows.push_back({"AccessReq",
                        std::move(r),
                        "bssid=0xfe1a2b3c4d5e ssid=0x" + Hex(ssidBytes) + " ",
                        {{"ssid", new hw::Binary(ssidBytes)},
                         {"bssid", new hw::Binary(std::string("\xfe\x1a\x2b\x3c\x4d\x5e", 6))}}});
    }
    {
        auto r = std::make_unique<CCcmpLoginReq>();
        r->PrepareReq(TwinAccessPoint(), true, 0xFFFFFFFEu, "ann@example.org", "s3cret!");
        rows.push_back({"LoginReq", std::move(r),
                        kTwinAccessPointFields.substr(0, kTwinAccessPointFields.find("gateway")) +
                            "flag=Boolean(true) " +
                            kTwinAccessPointFields.substr(
                                kTwinAccessPointFields.find("gateway"),
                                kTwinAccessPointFields.find("service") - kTwinAccessPointFields.find("gateway")) +
                            "password=String(\"s3cret!\") " +
                            kTwinAccessPointFields.substr(kTwinAccessPointFields.find("service")) +
                            "user=String(\"ann@example.org\") value=Long(4294967294) ",
                        Join(TwinAccessPointValues(), {{"flag", new hw::Boolean(true)},
                                                       {"value", new hw::Long(4294967294ll)},
                                                       {"user", new hw::String("ann@example.org")},
                                                       {"password", new hw::String("s3cret!")}})});
    }
    {
        auto r = std::make_unique<CCcmpPassRetReq>();
        CMacAddr mac;
        mac.SetMacAddress(1, 2, 3, 4, 5, 6);
        r->PrepareReq(0x8000000000000001ull, "bob", mac);
        rows.push_back({"PassRetReq",
                        std::move(r),
                        "mac=0x010203040506 user=String(\"bob\") value=Long(-9223372036854775807) ",
                        {{"value", new hw::Long(static_cast<int64_t>(0x8000000000000001ull))},
                         {"user", new hw::String("bob")},
                         {"mac", new hw::Binary(std::string("\x01\x02\x03\x04\x05\x06", 6))}}});
    }
    {
        auto r = std::make_unique<CCcmpConReport>();
        CIPAddr client;
        client.SetIPAddress(10, 1, 2, 3);
        r->PrepareReq(TwinAccessPoint(), client, 0x81);
        rows.push_back({"ConReport", std::move(r),
                        kTwinAccessPointFields.substr(0, kTwinAccessPointFields.find("cnrId")) +
                            "clientAddress=String(\"10.1.2.3\") clientFlags=Integer(129) " +
                            kTwinAccessPointFields.substr(kTwinAccessPointFields.find("cnrId")),
                        Join(TwinAccessPointValues(),
                             {{"clientAddress", new hw::String("10.1.2.3")}, {"clientFlags", new hw::Integer(0x81)}})});
    }
    {
        auto r = std::make_unique<CCcmpReportLogFileReq>();
        SLogReport header;
        for (unsigned i = 0; i < 9; ++i) header.bytes[i] = static_cast<uint8_t>(0xA0 + i);
        std::string content(70000, '\0');
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 253);
        content.resize(65535);
        r->LoadReportParams(&header, 0xDEADBEEF, 65535, reinterpret_cast<const unsigned char*>(content.data()));
        rows.push_back({"ReportLogFileReq",
                        std::move(r),
                        "content=0x" + Hex(content) + " header=0xa0a1a2a3a4a5a6a7a8 value=Long(3735928559) ",
                        {{"header", new hw::Binary(std::string("\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8", 9))},
                         {"value", new hw::Long(0xDEADBEEFll)},
                         {"content", new hw::Binary(content)}}});
    }
    for (SRow& row : rows) {
        SCOPED_TRACE(row.packet);
        const std::string ours = PacketBytes(*row.request);
        EXPECT_EQ(TwinRead(row.packet, ours), row.fields);
        EXPECT_EQ(Hex(TwinWrite(row.packet, row.values)), Hex(ours));
    }
}

TEST_F(CcmpTwin, WeReadEachResponseTheTwinWrites) {
    std::string bytes = TwinWrite("AccessRes", {{"serverAddress", new hw::String("127.0.0.2")}});
    CCcmpAccessRes access;
    access.SetMsgId(8);
    ASSERT_TRUE(access.DeSerialize(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), 8) &&
                access.VerifyData());
    EXPECT_EQ(static_cast<ULONG>(access.GetIPAddr()), 0x0200007Fu);

    bytes = TwinWrite("LoginRes", {{"validUser", new hw::Boolean(true)},
                                   {"sessionId", new hw::Long(4000000000ll)},
                                   {"userNumber", new hw::Integer(8)},
                                   {"commServer", new hw::String("10.0.0.3")},
                                   {"appServer", new hw::String("10.0.0.4")},
                                   {"sysLogServer", new hw::String("10.0.0.5")}});
    CCcmpLoginRes login;
    login.SetMsgId(9);
    ASSERT_TRUE(login.DeSerialize(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<unsigned>(bytes.size()), 8) &&
                login.VerifyData());
    EXPECT_TRUE(login.IsValidUser());
    EXPECT_EQ(login.GetSessionID(), 4000000000u);
    EXPECT_EQ(login.GetCNUID(), 8u);
    EXPECT_EQ(static_cast<ULONG>(login.GetCommSrvIPAddr()), 0x0300000Au);
    EXPECT_EQ(static_cast<ULONG>(login.GetAppSrvIPAddr()), 0x0400000Au);
    EXPECT_EQ(static_cast<ULONG>(login.GetSysLogSvrIPAddr()), 0x0500000Au);

    struct SStatusRow {
        const char* packet;
        std::unique_ptr<CSrvRes> res;
        unsigned type;
        Fields fields;
        bool accepted;
    };
    std::vector<SStatusRow> rows;
    rows.push_back({"LoginRes", std::make_unique<CCcmpLoginRes>(), 9, {{"validUser", new hw::Boolean(false)}}, true});
    rows.push_back(
        {"PassRetRes", std::make_unique<CCcmpPassRetRes>(), 10, {{"validUser", new hw::Boolean(true)}}, true});
    rows.push_back(
        {"ConnReportRes", std::make_unique<CCcmpConnReportRes>(), 13, {{"result", new hw::Integer(0)}}, true});
    rows.push_back(
        {"LogFileReportRes", std::make_unique<CCcmpLogFileReportRes>(), 3, {{"result", new hw::Integer(0)}}, true});
    // The twin may write a refusal; our side reads it as a failed report.
    rows.push_back(
        {"LogFileReportRes", std::make_unique<CCcmpLogFileReportRes>(), 3, {{"result", new hw::Integer(1)}}, false});
    for (SStatusRow& row : rows) {
        SCOPED_TRACE(row.packet);
        bytes = TwinWrite(row.packet, row.fields);
        row.res->SetMsgId(row.type);
        EXPECT_EQ(row.res->DeSerialize(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<unsigned>(bytes.size()), 8) &&
                      row.res->VerifyData(),
                  row.accepted);
    }
    EXPECT_FALSE(static_cast<CCcmpLoginRes&>(*rows[0].res).IsValidUser());
    EXPECT_TRUE(static_cast<CCcmpPassRetRes&>(*rows[1].res).IsValidUser());
}

// The service's login answer to each user: a known user gets a user number
// of its own (the chat account is "<nick>^<user number>", so two users with
// one number would share one), any other user is refused.
TEST_F(CcmpTwin, TheServiceGivesEachKnownUserItsOwnNumberAndRefusesOthers) {
    struct SRow {
        const char* user;
        bool known;
        unsigned number;
    };
    const SRow rows[] = {
        {"ann@example.org", true, 8}, {"guest@guest.zuvo.example", true, 8}, {"member7@members.example", true, 8},
        {"bea@example.org", true, 9}, {"carl@example.org", false, 0},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.user);
        CCcmpLoginReq request;
        request.PrepareReq(TwinAccessPoint(), true, 0, row.user, "s3cret!");
        const std::string packet = PacketBytes(request);
        // The engine's 42-byte header of a login (type 9, sub-type 2), its
        // fixed fields as the service checks them; no session yet.
        std::string header(42, '\0');
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>(v >> (8 * i));
        };
        header[0] = 26;
        put32(1, 4711);
        header[17] = 2;
        header[18] = 2;
        put32(19, 3);
        header[27] = 5;
        put32(28, 6);
        put32(32, 7);
        header[36] = 9;
        put32(38, static_cast<uint32_t>(packet.size()));
        hw::Object* out = Call("sendClientRequest", {new hw::Binary(header + packet)});
        ASSERT_NE(dynamic_cast<hw::Binary*>(out), nullptr) << zuvo::test::Describe(out);
        const std::string reply = static_cast<hw::Binary*>(out)->value();
        zuvo::test::FreeTree(out);
        ASSERT_GT(reply.size(), 42u);
        CCcmpLoginRes login;
        login.SetMsgId(9);
        ASSERT_TRUE(login.DeSerialize(reinterpret_cast<const unsigned char*>(reply.data()) + 42,
                                      static_cast<unsigned>(reply.size() - 42), 8) &&
                    login.VerifyData());
        EXPECT_EQ(login.IsValidUser(), row.known);
        if (row.known) {
            EXPECT_EQ(login.GetCNUID(), row.number);
        }
    }
}

TEST_F(CcmpTwin, TheTwinRefusesWhatTheFormatDoesNotAllowNamingTheElement) {
    CCcmpPassRetReq request;
    request.PrepareReq(0, "bob", CMacAddr());
    const std::string good = PacketBytes(request);
    struct SCase {
        const char* what;
        std::string bytes;
        const char* named;
    };
    const SCase cases[] = {
        {"unknown element", static_cast<char>(good[0] + 1) + good.substr(1) + std::string("\x63\x00\x04\x00", 4),
         "(id 99) is unknown"},
        {"wrong length", std::string("\x01\x07\x00\x0b\x00", 5) + std::string(7, '\0'),
         "retrievalValue (id 7) has 7 bytes"},
        {"missing element", std::string("\x01\x07\x00\x0c\x00", 5) + std::string(8, '\0'), "user (id 5) is missing"},
        {"twice", static_cast<char>(good[0] + 1) + good.substr(1) + good.substr(1, 12),
         "retrievalValue (id 7) appears twice"},
        {"past the end", good.substr(0, good.size() - 1), "mac (id 8) of length 10 runs past the end"},
        {"bytes left", good + "x", "1 bytes after the 3 counted elements"},
        {"count too high", static_cast<char>(good[0] + 1) + good.substr(1), "element 3 of 4 is missing"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = TwinRead("PassRetReq", c.bytes);
        EXPECT_EQ(answer.rfind("Fault(", 0), 0u) << answer;
        EXPECT_NE(answer.find(c.named), std::string::npos) << answer;
    }

    std::string fault;
    EXPECT_EQ(TwinWrite("LoginRes", {{"validUser", new hw::Boolean(true)}}, &fault), "");
    EXPECT_NE(fault.find("sessionId (id 34) is missing"), std::string::npos) << fault;
    EXPECT_EQ(TwinWrite("PassRetReq",
                        {{"value", new hw::Long(0)},
                         {"user", new hw::String(std::string(65, 'u'))},
                         {"mac", new hw::Binary(std::string(6, '\0'))}},
                        &fault),
              "");
    EXPECT_NE(fault.find("user has 65 bytes, more than 64"), std::string::npos) << fault;
}

}  // namespace ccmp_twin_test
