#include <gtest/gtest.h>

#include <vector>

#include "APDatabaseSupport.h"
#include "CAPCache.h"
#include "CRuntimeDatabase.h"
#include "LoggerProbe.h"
#include "MachineRootFixture.h"

using namespace apdb;

namespace {

class APDatabase : public zuvo::test::MachineRootTest {
protected:
    APDatabase() { UseCoreMeasurementParams(); }
    std::unique_ptr<CAPDatabase> m_db = CAPDatabaseProbe::Make();
    std::vector<SProfileName> m_profiles;
    void Scan(const std::vector<SWiFiApInfo>& entries, SAPInfo* connected = nullptr) {
        m_db->StoreScanResults(entries, connected, m_profiles);
    }
    static void SetMaxAging(SHORT value) {
        CMeasurementParams params = *CRuntimeDatabase::GetInstance().GetMeasurementParams();
        params.SetNMaxAging(value);
        CRuntimeDatabase::GetInstance().SetMeasurementParams(params, false);
    }
    SAPInfo* At(unsigned char last) { return m_db->GetAPByMacAddr(Mac(last), false); }
    // The auto-connect list as the last bytes of its BSSIDs.
    std::vector<int> ListBytes() {
        std::vector<SAPInfo*> list;
        m_db->GetAutoConnectList(&list);
        std::vector<int> out;
        for (SAPInfo* r : list) out.push_back(static_cast<const unsigned char(&)[6]>(r->MacAddress())[5]);
        return out;
    }
};

TEST_F(APDatabase, FirstScanAddsEveryValidEntryAndSkipsBadOnes) {
    Scan({Entry(1, "cafe", -60), Entry(2, "cafe", -70), Entry(3, "adhoc", -50, ENC_TYPE_NONE, ROUTER_TYPE_ADHOC),
          Entry(4, "auto", -50, ENC_TYPE_NONE, ROUTER_TYPE_AUTO_UNKNOWN), Entry(5, "", -50)});
    EXPECT_EQ(m_db->GetApNum(), 3u);
    EXPECT_TRUE(m_db->GetAPListChangedFlag());
    EXPECT_EQ(m_db->GetAPByMacAddr(Mac(4), false), nullptr);
    EXPECT_EQ(m_db->GetAPByMacAddr(Mac(5), false), nullptr);
    for (unsigned char last : {1, 2, 3}) {
        SAPInfo* record = m_db->GetAPByMacAddr(Mac(last), true);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_runtime.GetAging(), 0);
        EXPECT_EQ(record->m_runtime.GetLastRSSIMeasure(), 0);  // set by the second report
    }
    EXPECT_EQ(m_db->GetAPByMacAddr(Mac(1), false)->m_measure.GetRSSIAverage(), -60);

    // Lookups by SSID append in BSSID order and keep what the vector held.
    SAPInfo placeholder;
    std::vector<SAPInfo*> out{&placeholder};
    EXPECT_TRUE(m_db->GetAPBySSID(Ssid("cafe"), out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], m_db->GetAPByMacAddr(Mac(1), false));
    EXPECT_EQ(out[2], m_db->GetAPByMacAddr(Mac(2), false));
    EXPECT_EQ(m_db->GetAPBySSID(Ssid("cafe")), out[1]);
    EXPECT_EQ(m_db->GetAPBySSID(Ssid("none")), nullptr);
    EXPECT_FALSE(m_db->GetAPBySSID(Ssid("none"), out));
    // A CNR id of 0 finds the first record the server has not named yet.
    EXPECT_EQ(m_db->GetAPByCNRID(0), out[1]);
    EXPECT_EQ(m_db->GetAPByCNRID(99), nullptr);
}

// One known record, reported again: smoothing and the repeated weak reading.
TEST_F(APDatabase, KnownRecordSmoothsAndAgesOnRepeatedWeakReadings) {
    struct Case {
        const char* what;
        int average;     // RSSI average before the scan
        int last;        // last RSSI measure before the scan
        int rssi;        // the scan's reading
        bool connected;  // the record is the one in use
        int wantAverage;
        int wantAging;  // after the scan
    };
    const Case cases[] = {
        {"smoothing down", -60, -50, -80, false, -65, 0},
        {"truncates toward zero", -61, -50, -60, false, -60, 0},
        {"repeat above -75 is fresh", -70, -70, -70, false, -70, 0},
        {"weak repeat ages", -80, -80, -80, false, -80, 1},
        {"connected weak repeat is fresh", -80, -80, -80, true, -80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_db = CAPDatabaseProbe::Make();
        Scan({Entry(1, "net", c.average)});
        SAPInfo* record = m_db->GetAPByMacAddr(Mac(1), false);
        ASSERT_NE(record, nullptr);
        record->m_measure.SetRSSIAverage(c.average);
        record->m_runtime.SetLastRSSIMeasure(c.last);
        Scan({Entry(1, "net", c.rssi)}, c.connected ? record : nullptr);
        EXPECT_EQ(record->m_measure.GetRSSIAverage(), c.wantAverage);
        EXPECT_EQ(record->m_runtime.GetAging(), c.wantAging);
        EXPECT_EQ(record->m_runtime.GetLastRSSIMeasure(), c.rssi);
    }
}

TEST_F(APDatabase, SsidChangeAndEncryptionAreTakenFromEachScan) {
    Scan({Entry(1, "net", -60)});
    SAPInfo* record = m_db->GetAPByMacAddr(Mac(1), false);
    record->m_runtime.SetProvider(u"someone");
    m_db->ResetAPListChangedFlag();
    Scan({Entry(1, "net", -61)});
    EXPECT_FALSE(m_db->GetAPListChangedFlag());
    EXPECT_TRUE(record->IsPremiumSpot());
    // Encrypted now: the provider goes; a new name sets the flag.
    Scan({Entry(1, "renamed", -62, ENC_TYPE_AES)});
    EXPECT_TRUE(m_db->GetAPListChangedFlag());
    EXPECT_FALSE(record->IsPremiumSpot());
    EXPECT_TRUE(record->m_topology.IsEncrypted());
    EXPECT_EQ(m_db->GetAPBySSID(Ssid("renamed")), record);
}

TEST_F(APDatabase, CacheItemClassifiesNewRecord) {
    {
        CAPCache cache;
        CAPCacheItem wispr;
        wispr.SetMacAddr(Mac(1));
        wispr.SetCaptiveType(AP_CAPTIVE_WISPR);
        wispr.SetAccessbility(ACCESSIBILITY_NO_INTERNET);
        wispr.SetPayType(AP_COST_UNKNOWN);
        cache.StoreAP(wispr, false);
        CAPCacheItem lockedWispr = wispr;
        lockedWispr.SetMacAddr(Mac(2));
        lockedWispr.SetEncType(ENC_TYPE_WEP);
        cache.StoreAP(lockedWispr, false);
        CAPCacheItem server = wispr;
        server.SetMacAddr(Mac(3));
        server.SetCaptiveType(AP_CAPTIVE_NONE);
        server.SetAccessbility(ACCESSIBILITY_INTERNET);
        server.SetCategory(7);
        server.SetLoginType(AP_LOGIN_ACCEPT_TERMS);
        server.SetPayType(AP_COST_FREE);
        cache.StoreAP(server, true);
        ASSERT_TRUE(cache.Save());
    }
    ASSERT_TRUE(m_db->Config());
    EXPECT_EQ(m_db->GetNumOfApCache(), 3u);
    Scan({Entry(1, "a", -60), Entry(2, "b", -60), Entry(3, "c", -60)});
    SAPInfo* a = m_db->GetAPByMacAddr(Mac(1), false);
    SAPInfo* b = m_db->GetAPByMacAddr(Mac(2), false);
    SAPInfo* c = m_db->GetAPByMacAddr(Mac(3), false);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->IsWISPrPortal());
    EXPECT_EQ(a->m_runtime.GetAccessabilityToReport(), ACCESSIBILITY_NO_INTERNET);
    // The cache's cipher replaces the scan's, and an encrypted portal is none.
    EXPECT_TRUE(b->m_topology.IsEncrypted());
    EXPECT_FALSE(b->IsHotspotGate());
    EXPECT_EQ(c->m_topology.GetAPCategory(), 7);
    EXPECT_EQ(c->m_topology.GetAPLoginType(), AP_LOGIN_ACCEPT_TERMS);
    EXPECT_EQ(c->m_topology.GetAPPayType(), AP_COST_FREE);
    EXPECT_EQ(c->m_topology.GetAccessability(), ACCESSIBILITY_INTERNET);
}

// What the engine learns goes to the cache by the caching policy.
TEST_F(APDatabase, AccessibilityMeasurementsFollowTheCachingPolicy) {
    Scan({Entry(1, "a", -60)});
    SAPInfo* record = m_db->GetAPByMacAddr(Mac(1), false);
    m_db->StoreAccessibilityToReport(record, ACCESSIBILITY_INTERNET);
    EXPECT_EQ(m_db->GetNumOfApCache(), 1u);
    m_db->StoreAccessibilityToReport(record, ACCESSIBILITY_NO_INTERNET);
    EXPECT_EQ(m_db->GetNumOfApCache(), 0u);
    m_db->SetHotspotGate(record, AP_CAPTIVE_WISPR);
    EXPECT_EQ(m_db->GetNumOfApCache(), 1u);
    m_db->DeleteApCache();
    EXPECT_EQ(m_db->GetNumOfApCache(), 0u);
}

// An access point that drops out lives through 50 missed scans and is gone
// at the 51st; a pointer to it stays readable for two more scans.
TEST_F(APDatabase, RecordAgesOutAtThe51stMissedScan) {
    Scan({Entry(1, "gone", -60), Entry(2, "stays", -50)});
    SAPInfo* gone = m_db->GetAPByMacAddr(Mac(1), false);
    for (int missed = 1; missed <= 50; ++missed) {
        m_db->ResetAPListChangedFlag();
        Scan({Entry(2, "stays", -50 - missed % 2)});
        ASSERT_EQ(m_db->GetAPByMacAddr(Mac(1), false), gone) << missed;
        EXPECT_EQ(gone->m_runtime.GetAging(), missed);
        EXPECT_FALSE(m_db->GetAPListChangedFlag());
    }
    Scan({Entry(2, "stays", -50)});
    EXPECT_EQ(m_db->GetAPByMacAddr(Mac(1), false), nullptr);
    EXPECT_TRUE(m_db->GetAPListChangedFlag());
    EXPECT_EQ(m_db->GetApNum(), 1u);
    std::vector<SAPInfo*> list;
    m_db->GetAutoConnectList(&list);
    for (SAPInfo* r : list) EXPECT_NE(r, gone);
    // Retired, not freed: the holder can still read it (the asan build checks).
    EXPECT_EQ(gone->m_topology.GetCNRSSID(), Ssid("gone"));
    Scan({Entry(2, "stays", -51)});
    EXPECT_EQ(gone->m_topology.GetCNRSSID(), Ssid("gone"));
    Scan({Entry(2, "stays", -50)});
    Scan({Entry(2, "stays", -51)});
    EXPECT_EQ(CAPDatabaseProbe::Retired(*m_db), 0u);
}

// The record the engine passes as connected stays in the map through scans
// that miss it (its aging stops one past the maximum), and leaves at the
// first missed scan once it is no longer passed. A record that has already
// left is not freed while it is passed as connected (the asan build checks
// every read the merge makes of it).
TEST_F(APDatabase, ConnectedRecordOutlivesScansThatMissIt) {
    CRuntimeDatabase::GetInstance().SetAutoOther(true);  // "other" may be a candidate
    SetMaxAging(2);
    Scan({Entry(1, "home", -60), Entry(2, "other", -60)});
    SAPInfo* connected = At(1);
    for (int missed = 1; missed <= 10; ++missed) {
        Scan({Entry(2, "other", -60 - missed % 2)}, connected);
        EXPECT_EQ(At(1), connected) << missed;
        EXPECT_EQ(connected->m_runtime.GetAging(), missed < 3 ? missed : 3) << missed;
        EXPECT_EQ(connected->MacAddress(), Mac(1));
    }
    EXPECT_EQ(ListBytes(), std::vector<int>{2});  // aged: never a candidate
    Scan({Entry(2, "other", -60)});
    EXPECT_EQ(At(1), nullptr);
    EXPECT_EQ(m_db->GetApNum(), 1u);
    // Left the map; the engine still passes it for ten scans, one of which
    // reports its BSSID again (a new record takes the address).
    for (int scan = 1; scan <= 10; ++scan) {
        if (scan == 5) {
            Scan({Entry(2, "other", -60), Entry(1, "home", -60)}, connected);
            ASSERT_NE(At(1), nullptr);
            EXPECT_NE(At(1), connected);
        } else {
            Scan({Entry(2, "other", -60 - scan % 2)}, connected);
        }
        EXPECT_EQ(connected->m_topology.GetCNRSSID(), Ssid("home")) << scan;
    }
    // The new record of the address aged out at the third scan that missed it.
    EXPECT_EQ(At(1), nullptr);
    for (int scan = 0; scan < 3; ++scan) Scan({Entry(2, "other", -60)});
    EXPECT_EQ(CAPDatabaseProbe::Retired(*m_db), 0u);
}

// Records renamed, deleted and added in later scans: lookups, changes passed
// to the records of one network and the auto-connect order (equal candidates
// in BSSID order) follow the map, whatever order the records came in.
TEST_F(APDatabase, RenamesDeletionsAndLaterRecordsKeepNetworksAndOrder) {
    CRuntimeDatabase::GetInstance().SetAutoOther(true);
    SetMaxAging(0);  // gone at the first missed scan
    Scan({Entry(5, "lobby", -60), Entry(6, "lobby", -60), Entry(7, "hall", -60), Entry(8, "gone", -60)});
    SAPInfo* gone = At(8);
    const std::vector<SWiFiApInfo> three = {Entry(5, "lobby", -60), Entry(6, "hall", -60), Entry(7, "hall", -60)};
    Scan(three);
    EXPECT_EQ(At(8), nullptr);
    EXPECT_EQ(gone->m_runtime.GetAging(), 1);
    EXPECT_FALSE(gone->m_runtime.GetIsAutoConnect());
    m_db->SetRoamConnectTrialFlag(At(7), true);
    EXPECT_TRUE(At(6)->m_runtime.GetRoamConnectTrialFlag());
    EXPECT_FALSE(At(5)->m_runtime.GetRoamConnectTrialFlag());
    for (int i = 0; i < 3; ++i) Scan(three);
    EXPECT_EQ(CAPDatabaseProbe::Retired(*m_db), 0u);
    // Newcomers with lower BSSIDs, one of them in the freed record's place.
    Scan({Entry(7, "hall", -60), Entry(2, "hall", -60), Entry(6, "hall", -60), Entry(1, "lobby", -60),
          Entry(5, "lobby", -60)});
    EXPECT_EQ(ListBytes(), (std::vector<int>{1, 2, 5, 6, 7}));
    for (unsigned char last : {1, 2, 5, 6, 7}) EXPECT_TRUE(At(last)->m_runtime.GetIsAutoConnect()) << int(last);
    // A newcomer takes the roaming mark of its network.
    EXPECT_TRUE(At(2)->m_runtime.GetRoamConnectTrialFlag());
    EXPECT_FALSE(At(1)->m_runtime.GetRoamConnectTrialFlag());
    m_db->SetIsBrowserOpen(At(1), true);
    EXPECT_TRUE(At(5)->IsBrowserOpen());
    for (unsigned char last : {2, 6, 7}) EXPECT_FALSE(At(last)->IsBrowserOpen()) << int(last);
    // Missed by the next scan: out of the list and unflagged.
    Scan({Entry(2, "hall", -60), Entry(5, "lobby", -60)});
    EXPECT_EQ(ListBytes(), (std::vector<int>{2, 5}));
    EXPECT_EQ(m_db->GetApNum(), 2u);
}

// The list built with tracing on (every record looked at, so that the trace
// says why each one is out) is the list built without.
TEST_F(APDatabase, TracedAndUntracedAutoConnectListsAgree) {
    CRuntimeDatabase::GetInstance().SetAutoOther(true);
    m_profiles = {Profile("home", ENC_TYPE_AES)};
    const std::vector<std::vector<SWiFiApInfo>> scans = {
        {Entry(9, "cafe", -50), Entry(3, "home", -70, ENC_TYPE_AES), Entry(4, "locked", -40, ENC_TYPE_AES),
         Entry(6, "cafe", -65), Entry(2, "adhoc", -45, ENC_TYPE_NONE, ROUTER_TYPE_ADHOC)},
        {Entry(9, "cafe", -52), Entry(4, "locked", -40, ENC_TYPE_AES), Entry(1, "home", -55, ENC_TYPE_AES)},
        {Entry(1, "home", -55, ENC_TYPE_AES), Entry(6, "cafe", -60), Entry(3, "home", -71, ENC_TYPE_AES)},
    };
    std::vector<std::vector<int>> lists[2];
    for (int traced = 0; traced < 2; ++traced) {
        if (traced) CLoggerProbe::StartCapture();
        m_db = CAPDatabaseProbe::Make();
        for (const auto& scan : scans) {
            Scan(scan);
            At(6)->m_runtime.SetAccessabilityToReport(ACCESSIBILITY_INTERNET);
            lists[traced].push_back(ListBytes());
        }
        At(9)->m_runtime.SetAging(0);  // set from outside: counts as seen for the next build
        CAPDatabaseProbe::CreateAutoConnectList(*m_db);
        lists[traced].push_back(ListBytes());
        if (traced) CLoggerProbe::StopCapture();
    }
    EXPECT_EQ(lists[0], lists[1]);
    const std::vector<std::vector<int>> want = {{3, 9, 6}, {1, 9}, {1, 3, 6}, {1, 3, 6, 9}};
    EXPECT_EQ(lists[0], want);
}

// A copy of a record is a value of its own; assigning to a record of the
// database changes what the database ages.
TEST_F(APDatabase, ACopyOfARecordIsAPlainValue) {
    Scan({Entry(1, "a", -60)});
    SAPInfo* record = At(1);
    SAPInfo copy = *record;
    Scan({});
    EXPECT_EQ(record->m_runtime.GetAging(), 1);
    EXPECT_EQ(copy.m_runtime.GetAging(), 0);
    copy.m_runtime.SetAging(40);
    *record = copy;
    Scan({});
    EXPECT_EQ(record->m_runtime.GetAging(), 41);
    EXPECT_EQ(copy.m_runtime.GetAging(), 40);
}

// A negative maximum aging never deletes.
TEST_F(APDatabase, NegativeMaximumAgingKeepsRecords) {
    CMeasurementParams params = *CRuntimeDatabase::GetInstance().GetMeasurementParams();
    params.SetNMaxAging(-1);
    CRuntimeDatabase::GetInstance().SetMeasurementParams(params, false);
    Scan({Entry(1, "a", -60)});
    for (int i = 0; i < 300; ++i) Scan({});
    ASSERT_NE(m_db->GetAPByMacAddr(Mac(1), false), nullptr);
    EXPECT_EQ(m_db->GetAPByMacAddr(Mac(1), false)->m_runtime.GetAging(), 300 % 256);
}

}  // namespace
