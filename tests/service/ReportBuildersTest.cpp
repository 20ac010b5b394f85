// The records the internal operations hand out: the extended access-point
// record and the technician window's access-point row from hand-made
// records, and the technician window's report from report batches on a
// running engine.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "CAPDatabase.h"
#include "CC2AAPReportMsg.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADownloadReportMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CMacAddr.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "NucleusEngine.h"
#include "SAPInfo.h"
#include "ServiceScenario.h"
#include "ZuvoEngUtils.h"

namespace report_builders_test {

namespace ze = zuvo::zuvoeng;
namespace sc = service_scenario;

SAPInfo Record(EApCategory category, EApLoginType login, EApCost cost, UINT64 cnrId) {
    SAPInfo ap;
    CMacAddr mac;
    mac.FromStdString("02000000aa01");
    ap.m_topology.SetMacAddress(mac);
    CSsid ssid;
    ssid = u"Harbour";
    ap.m_topology.SetCNRSSID(ssid);
    ap.m_topology.SetAPCategory(category);
    ap.m_topology.SetAPLoginType(login);
    ap.m_topology.SetAPPayType(cost);
    ap.m_topology.SetCNRID(cnrId);
    ap.m_topology.SetAPEncryptType(ENC_TYPE_AES);
    ap.m_runtime.SetProvider(u"Prov\u0141der");
    ap.m_runtime.SetAging(3);
    ap.m_runtime.SetAPConState(NStatusDefs::AP_CON_CONNECTED);
    ap.m_location.SetLocationLat(52.5);
    ap.m_location.SetLocationLong(13.25);
    return ap;
}

struct SClassCase {
    int storeCategory;
    ze::EAP_CATEGORY category;
    int login;
    ze::EAP_LOGIN_TYPE loginType;
    int cost;
    ze::EAP_COST apCost;
    UINT64 cnrId;
    int32_t cnrLow;
};

// The categories without an interface category, the table's ends, the
// login types and costs, and server ids above 32 bits.
const SClassCase kClassCases[] = {
    {2, ze::AP_CATEGORY_NONE, 3, ze::AP_LOGIN_TYPE_CREDENTIALS, 0, ze::AP_COST_FREE, 0x1'0000'0007ull, 7},
    {6, ze::AP_CATEGORY_NONE, 2, ze::AP_LOGIN_TYPE_CREDENTIALS, 2, ze::AP_COST_NONE, 5, 5},
    {10, ze::AP_CATEGORY_NONE, 1, ze::AP_LOGIN_TYPE_ACCEPT_TERMS, 1, ze::AP_COST_PAY, 0xFFFF'FFFF'0000'0001ull, 1},
    {15, ze::AP_CATEGORY_NONE, 0, ze::AP_LOGIN_TYPE_NONE, 7, ze::AP_COST_NONE, 0, 0},
    {16, ze::AP_CATEGORY_NONE, 9, ze::AP_LOGIN_TYPE_NONE, 0, ze::AP_COST_FREE, 0x8000'0000ull, INT32_MIN},
    {27, ze::AP_CATEGORY_NONE, 3, ze::AP_LOGIN_TYPE_CREDENTIALS, 0, ze::AP_COST_FREE, 1, 1},
    {1, ze::AP_CATEGORY_RESTAURANT, 1, ze::AP_LOGIN_TYPE_ACCEPT_TERMS, 0, ze::AP_COST_FREE, 1, 1},
    {3, ze::AP_CATEGORY_TRANSPORTATION, 1, ze::AP_LOGIN_TYPE_ACCEPT_TERMS, 0, ze::AP_COST_FREE, 1, 1},
    {14, ze::AP_CATEGORY_OTHER, 1, ze::AP_LOGIN_TYPE_ACCEPT_TERMS, 0, ze::AP_COST_FREE, 1, 1},
    {17, ze::AP_CATEGORY_SCHOOL, 1, ze::AP_LOGIN_TYPE_ACCEPT_TERMS, 0, ze::AP_COST_FREE, 1, 1},
    {28, ze::AP_CATEGORY_HOSPITAL, 1, ze::AP_LOGIN_TYPE_ACCEPT_TERMS, 0, ze::AP_COST_FREE, 1, 1},
    {29, ze::AP_CATEGORY_TOURIST, 1, ze::AP_LOGIN_TYPE_ACCEPT_TERMS, 0, ze::AP_COST_FREE, 1, 1},
    {30, ze::AP_CATEGORY_NONE, 1, ze::AP_LOGIN_TYPE_ACCEPT_TERMS, 0, ze::AP_COST_FREE, 1, 1},
};

TEST(ReportBuilders, AccessPointRecordsMapTheStoresClasses) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(sc::kNoWifiAdapter);
    if (!scenario.RunBody()) return;

    for (const SClassCase& c : kClassCases) {
        SCOPED_TRACE(c.storeCategory);
        const SAPInfo ap = Record(static_cast<EApCategory>(c.storeCategory), static_cast<EApLoginType>(c.login),
                                  static_cast<EApCost>(c.cost), c.cnrId);
        ze::CApInfoExt ext;
        ASSERT_TRUE(ze::utils::CreateApInfoExt(&ap, &ext));
        EXPECT_EQ(ext.GetApCategory(), c.category);
        EXPECT_EQ(ext.GetApLoginType(), c.loginType);
        EXPECT_EQ(ext.GetApCost(), c.apCost);
        EXPECT_EQ(ext.GetCnrId(), c.cnrLow);
        EXPECT_EQ(ext.GetBssid(), "02000000aa01");
        EXPECT_EQ(ext.GetSsid(), "Harbour");
        EXPECT_EQ(ext.GetProvider(), u"Prov\u0141der");  // wide, unchanged
        EXPECT_EQ(ext.GetEncType(), ze::ENC_TYPE_WPA2);
        EXPECT_EQ(ext.GetConnectionStatus(), static_cast<ze::ECONNECTION_STATUS>(5));
        EXPECT_EQ(ext.GetAging(), 3);
        EXPECT_DOUBLE_EQ(ext.GetLat(), 52.5);
        EXPECT_DOUBLE_EQ(ext.GetLong(), 13.25);
        EXPECT_FALSE(ext.IsExistEncKey());
        EXPECT_FALSE(ext.IsExistErrorCode());

        ze::CTechWinApReport row;
        ASSERT_TRUE(ze::utils::CreateTechWinApReport(&ap, &row));
        // The store's own numbers, unmapped.
        EXPECT_EQ(row.GetApCategory(), c.storeCategory);
        EXPECT_EQ(row.GetApLoginType(), c.login);
        EXPECT_EQ(row.GetApCost(), c.cost);
        EXPECT_EQ(row.GetCnrid(), c.cnrLow);
        EXPECT_EQ(row.GetBssid(), "02000000aa01");
        EXPECT_EQ(row.GetSsid(), "Harbour");
    }

    // Out-of-range states and encryption fall back to none.
    SAPInfo odd = Record(::AP_CATEGORY_NONE, ::AP_LOGIN_NONE, ::AP_COST_FREE, 0);
    odd.m_runtime.SetAPConState(static_cast<NStatusDefs::EAPConState>(9));
    odd.m_topology.SetAPEncryptType(static_cast<EEncType>(9));
    ze::CApInfoExt ext;
    ASSERT_TRUE(ze::utils::CreateApInfoExt(&odd, &ext));
    EXPECT_EQ(ext.GetConnectionStatus(), static_cast<ze::ECONNECTION_STATUS>(0));
    EXPECT_EQ(ext.GetEncType(), ze::ENC_TYPE_NONE);

    // Statistics: the second number is the successes, the first the attempts.
    SAPInfo tried = odd;
    tried.m_runtime.SetF1Stats(SAPFiStatistics{9, 4});
    tried.m_runtime.SetF3Stats(SAPFiStatistics{6, 2});
    ze::CTechWinApReport row;
    ASSERT_TRUE(ze::utils::CreateTechWinApReport(&tried, &row));
    EXPECT_EQ(row.GetF1Total(), 9);
    EXPECT_EQ(row.GetF1Success(), 4);
    EXPECT_EQ(row.GetF3Total(), 6);
    EXPECT_EQ(row.GetF3Success(), 2);

    // Null pointers write nothing.
    EXPECT_FALSE(ze::utils::CreateApInfoExt(nullptr, &ext));
    EXPECT_FALSE(ze::utils::CreateApInfoExt(&odd, nullptr));
    EXPECT_FALSE(ze::utils::CreateTechWinApReport(nullptr, &row));
    EXPECT_FALSE(ze::utils::CreateTechWinApReport(&odd, nullptr));
}

std::atomic<int> gDeleted{0};

// A report message that counts its deletion.
template <class Base>
struct SCounted : Base {
    using Base::Base;
    ~SCounted() override { ++gDeleted; }
};

struct SOtherMsg : CC2AMsg {
    explicit SOtherMsg(EC2AMsgType type) : CC2AMsg(type, 0) {}
    ~SOtherMsg() override { ++gDeleted; }
};

// One message of each reporting type but the access-point list, with
// characters above 255 in the texts.
std::vector<CC2AMsg*> OneOfEach() {
    auto* web = new SCounted<CC2AHTTPReportMsg>();
    web->m_report.SetDescription(u"GET caf\u00e9 \u0141");
    web->m_report.SetTime(u"10:00:01");
    auto* download = new SCounted<CC2ADownloadReportMsg>();
    download->m_report.SetDescription(u"setup.exe");
    download->m_report.SetTime(u"10:00:02");
    auto* driver = new SCounted<CC2ADrvResReportMsg>(static_cast<EDrvResReportState>(3));
    driver->m_report.SetAOID(41);
    driver->m_report.SetDetails(u"joined");
    CSsid ssid;
    ssid = u"CoffeeShop";
    driver->m_report.SetSSID(ssid);
    driver->m_report.SetStatus(7);
    driver->m_report.SetAOTime(250);
    auto* server = new SCounted<CC2AServerResReportMsg>(static_cast<EServerResReportType>(2));
    server->m_report.SetData(99);
    auto* protocol = new SCounted<CC2ACCMPReportMsg>(REPORT_STATE_FINISHED);
    protocol->m_report.SetID(12);
    protocol->m_report.SetResult(3);
    protocol->m_report.SetDataSize(300);
    protocol->m_report.SetExpectedLen(310);
    protocol->m_report.SetReceivedCookie(u"sid=1");
    return {web, download, driver, server, protocol};
}

std::vector<std::string> MapBssids() {
    std::vector<std::string> out;
    CAPInfoMapLocker locker;
    for (const auto& [mac, ap] : CAPDatabase::GetInstance().GetAPInfoMap_WithoutLock()) {
        std::string text;
        mac.ToStdString(text);
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> RowBssids(const ze::CTechWinReport& report) {
    std::vector<std::string> out;
    for (const auto& row : report.GetApReportVec()) out.push_back(row.GetBssid());
    return out;
}

TEST(ReportBuilders, TechnicianWindowReportFromABatch) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(sc::kOneOpenNetwork);
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    ASSERT_EQ(engine.Start() & 0xFFFF, 0u);
    ASSERT_TRUE(zuvo::test::Eventually([] { return !MapBssids().empty(); }));

    // Every reporting type, with null entries and other types among them.
    {
        gDeleted = 0;
        std::vector<CC2AMsg*> batch = OneOfEach();
        batch.insert(batch.begin() + 2, nullptr);
        batch.push_back(new SOtherMsg(C2A_AutoConnectReport));
        batch.push_back(new SOtherMsg(C2A_GeneralReport));
        batch.push_back(nullptr);
        ze::CTechWinReport report;
        EXPECT_TRUE(ze::utils::CreateTechWinReport(batch, &report));
        EXPECT_EQ(gDeleted.load(), 7);

        ASSERT_EQ(report.GetHttpReportVec().size(), 1u);
        EXPECT_EQ(report.GetHttpReportVec()[0].GetDescription(), "GET caf\xe9 \x41");
        EXPECT_EQ(report.GetHttpReportVec()[0].GetTime(), "10:00:01");
        ASSERT_EQ(report.GetDownloadReportVec().size(), 1u);
        EXPECT_EQ(report.GetDownloadReportVec()[0].GetDescription(), "setup.exe");
        ASSERT_EQ(report.GetDriverReportVec().size(), 1u);
        const ze::CTechWinDriverReport& driver = report.GetDriverReportVec()[0];
        EXPECT_EQ(driver.GetAoId(), 41);
        EXPECT_EQ(driver.GetDetails(), "joined");
        EXPECT_EQ(driver.GetSsid(), "CoffeeShop");
        EXPECT_EQ(driver.GetStatus(), 7);
        EXPECT_EQ(driver.GetReportType(), 3);
        EXPECT_EQ(driver.GetAoTime(), 250);
        ASSERT_EQ(report.GetServerReportVec().size(), 1u);
        EXPECT_EQ(report.GetServerReportVec()[0].GetData(), 99);
        EXPECT_EQ(report.GetServerReportVec()[0].GetReportType(), 2);
        ASSERT_EQ(report.GetProtocolReportVec().size(), 1u);
        const ze::CTechWinProtocolReport& protocol = report.GetProtocolReportVec()[0];
        EXPECT_EQ(protocol.GetId(), 12);
        EXPECT_EQ(protocol.GetResult(), 3);
        EXPECT_EQ(protocol.GetDataSize(), 300);
        EXPECT_EQ(protocol.GetExpectedLen(), 310);
        EXPECT_EQ(protocol.GetReceivedCookie(), "sid=1");
        EXPECT_EQ(protocol.GetReportType(), static_cast<int32_t>(REPORT_STATE_FINISHED));
        // Without an access-point list message no access point is listed.
        EXPECT_TRUE(report.IsExistApReportVec());
        EXPECT_TRUE(report.GetApReportVec().empty());
        EXPECT_TRUE(report.IsExistGeneralReport());
        EXPECT_FALSE(report.GetGeneralReport().GetGateKeeperServer().empty());
    }

    // Two access-point list messages list the whole knowledge base twice,
    // in its order (polled until the map held still around the build).
    {
        std::vector<std::string> before;
        std::vector<std::string> rows;
        std::vector<std::string> after;
        ASSERT_TRUE(zuvo::test::Eventually([&] {
            before = MapBssids();
            gDeleted = 0;
            ze::CTechWinReport report;
            ze::utils::CreateTechWinReport({new SCounted<CC2AAPReportMsg>(), new SCounted<CC2AAPReportMsg>()}, &report);
            EXPECT_EQ(gDeleted.load(), 2);
            rows = RowBssids(report);
            after = MapBssids();
            return before == after;
        }));
        std::vector<std::string> twice = before;
        twice.insert(twice.end(), before.begin(), before.end());
        EXPECT_EQ(rows, twice);
    }

    // An empty batch: six empty lists and the general section.
    {
        ze::CTechWinReport report;
        EXPECT_TRUE(ze::utils::CreateTechWinReport({}, &report));
        EXPECT_TRUE(report.GetHttpReportVec().empty());
        EXPECT_TRUE(report.GetDriverReportVec().empty());
        EXPECT_TRUE(report.GetProtocolReportVec().empty());
        EXPECT_TRUE(report.GetServerReportVec().empty());
        EXPECT_TRUE(report.GetDownloadReportVec().empty());
        EXPECT_TRUE(report.GetApReportVec().empty());
        EXPECT_TRUE(report.IsExistGeneralReport());
        EXPECT_TRUE(report.GetGeneralReport().IsExistApCacheSize());
    }
    EXPECT_TRUE(engine.Stop());
}

}  // namespace report_builders_test
