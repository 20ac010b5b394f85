#include <gtest/gtest.h>

#include <vector>

#include "APDatabaseSupport.h"
#include "CAPCache.h"
#include "CRuntimeDatabase.h"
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
