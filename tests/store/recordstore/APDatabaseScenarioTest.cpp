#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "APDatabaseSupport.h"
#include "CAutoLoginData.h"
#include "CRuntimeDatabase.h"
#include "MachineRootFixture.h"

using namespace apdb;

namespace {

class APDatabaseScenario : public zuvo::test::MachineRootTest {
protected:
    APDatabaseScenario() {
        UseCoreMeasurementParams();
        CRuntimeDatabase::GetInstance().SetAutoOther(true);
    }
};

void ServerAnswer(SAPInfo* r, UINT64 id, WORD accessibility, INT category, INT pay) {
    r->m_apData.SetMacAddr(r->MacAddress());
    r->m_apData.SetCNR(id);
    r->m_apData.SetAccessibilty(accessibility);
    r->m_apData.SetCategory(category);
    r->m_apData.SetPayType(pay);
    r->m_apData.SetUpdatedOnResponse();
}

// Sixty scans and two topology answers, as the engine drives them.
TEST_F(APDatabaseScenario, SixtyScansAndTwoTopologyAnswers) {
    auto db = CAPDatabaseProbe::Make();
    db->Config();
    const std::vector<SProfileName> profiles = {Profile("home", ENC_TYPE_AES)};
    auto at = [&](unsigned char last) { return db->GetAPByMacAddr(Mac(last), false); };
    SAPInfo* lobby = nullptr;
    for (int scan = 1; scan <= 60; ++scan) {
        std::vector<SWiFiApInfo> entries = {Entry(2, "home", -50, ENC_TYPE_AES), Entry(3, "cafe", -50),
                                            Entry(4, "portal", -50), Entry(5, "street", -50)};
        if (scan == 1) entries.push_back(Entry(1, "lobby", -50));
        if (scan >= 20) entries.push_back(Entry(6, "cafe", -50));
        db->ResetAPListChangedFlag();
        db->StoreScanResults(entries, scan >= 10 ? at(3) : nullptr, profiles);

        if (scan == 1) lobby = at(1);
        if (scan == 3) {
            // The engine's detection finds a WISPr portal; the user saves a login.
            db->SetHotspotGate(at(4), AP_CAPTIVE_WISPR);
            std::string digits;
            Mac(4).ToStdString(digits);
            SAutoLoginElement element;
            element.SetBssid(digits);
            element.SetSsid("portal");
            CAutoLoginData::GetInstance().SetElement(element);
            CAutoLoginData::GetInstance().SetCredentials(digits, "user", "secret", true);
        }
        if (scan == 10) {
            // The answer for the access point in use says no internet: it is kept at 3.
            ServerAnswer(at(3), 300, ACCESSIBILITY_NO_INTERNET, 0, 0);
            db->HandleTopologyResults(at(3));
            EXPECT_EQ(at(3)->m_topology.GetAccessability(), ACCESSIBILITY_INTERNET);
        }
        if (scan == 40) {
            // The second access point of the cafe is a free category spot:
            // the server's view reaches its fresh sibling.
            ServerAnswer(at(6), 600, ACCESSIBILITY_INTERNET, 12, 0);
            db->HandleTopologyResults(at(3));
            EXPECT_EQ(at(3)->m_topology.GetAPCategory(), 12);
            EXPECT_EQ(at(3)->m_topology.GetAPPayType(), AP_COST_FREE);
        }
        if (scan >= 2 && scan <= 51) {
            ASSERT_EQ(at(1), lobby) << scan;
            EXPECT_EQ(lobby->m_runtime.GetAging(), scan - 1);
        }
        if (scan == 20) {
            EXPECT_TRUE(db->GetAPListChangedFlag());
        }
        if (scan == 52) {
            EXPECT_EQ(at(1), nullptr);
            EXPECT_TRUE(db->GetAPListChangedFlag());
        }
    }
    EXPECT_EQ(db->GetApNum(), 5u);
    EXPECT_EQ(db->GetAPByCNRID(600), at(6));
    std::vector<SAPInfo*> list;
    db->GetAutoConnectList(&list);
    // Preferred, internet (ties in BSSID order), WISPr with a saved login,
    // then the networks still to be measured.
    const std::vector<SAPInfo*> want = {at(2), at(3), at(6), at(4), at(5)};
    EXPECT_EQ(list, want);
    EXPECT_TRUE(at(4)->m_runtime.GetIsPrefered());  // through its saved login
}

// Readers that hold the map lock see a consistent map and list while the
// writer merges scans and topology answers (built under ThreadSanitizer too).
TEST_F(APDatabaseScenario, ReadersDuringScanMerges) {
    CAPDatabase& db = CAPDatabase::GetInstance();
    std::atomic<bool> done{false};
    std::atomic<unsigned> walks{0}, problems{0};
    auto reader = [&] {
        while (!done.load()) {
            CAPInfoMapLocker locked;
            const auto& map = db.GetAPInfoMap_WithoutLock();
            std::vector<SAPInfo*> list;
            db.GetAutoConnectList(&list);
            for (SAPInfo* r : list) {
                auto found = map.find(r->MacAddress());
                if (found == map.end() || found->second != r || r->m_runtime.GetAging() != 0) ++problems;
            }
            for (const auto& [bssid, r] : map)
                if (!r || r->MacAddress() != bssid) ++problems;
            std::vector<SAPInfo*> same;
            db.GetAPBySSID(Ssid("net1"), same);
            ++walks;
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
    for (int scan = 0; scan < 300; ++scan) {
        std::vector<SWiFiApInfo> entries;
        for (int i = 0; i < 40; ++i)
            if ((i + scan / 7) % 3 != 0)
                entries.push_back(Entry(static_cast<unsigned char>(i), "net" + std::to_string(i % 5), -40 - scan % 9));
        db.StoreScanResults(entries, nullptr, {Profile("net1", ENC_TYPE_NONE)});
        if (scan % 25 == 0) {
            CAPInfoMapLocker locked;
            for (const auto& [bssid, r] : db.GetAPInfoMap_WithoutLock())
                ServerAnswer(r, bssid.GetAsUINT64(), ACCESSIBILITY_INTERNET, scan % 30, 0);
            db.HandleTopologyResults(nullptr);
        }
        if (scan % 50 == 0) CAPDatabase::SetProviderCredentialsStatus(u"provider", AP_CREDENTIALS_STORED);
    }
    while (walks.load() < 10) std::this_thread::yield();
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(problems.load(), 0u);
}

}  // namespace

namespace {

// The engine's other threads (the HTTP handler's, the connection manager's,
// the service's) mark a record and its siblings while the scan thread merges
// scans into it: every mark reads and writes the records under the map lock,
// so ThreadSanitizer sees no race with the merge (this test runs in its
// stage), and the portal marks land on the whole network and outlive the
// merges (the connection and roaming marks of the other network are the
// merges' to reset, so only the race is checked for them). The merges go on
// until each marker has marked a few times: on a busy machine one marker may
// not start before the other has marked often, and a count of both together
// could end the merges before the portal marker had run once.
TEST_F(APDatabaseScenario, MarksFromOtherThreadsDuringScanMerges) {
    CAPDatabase& db = CAPDatabase::GetInstance();
    // Two BSSIDs of one network and one of another, in every scan: their
    // records never leave the map while the markers hold them.
    auto scan = [](int round) {
        return std::vector<SWiFiApInfo>{Entry(201, "hall", -40 - round % 7), Entry(202, "hall", -50),
                                        Entry(203, "yard", -60, round % 2 ? ENC_TYPE_AES : ENC_TYPE_NONE)};
    };
    db.StoreScanResults(scan(0), nullptr, {});
    auto record = [&](unsigned char last) {
        CAPInfoMapLocker locked;
        return db.GetAPByMacAddr(Mac(last), false);
    };
    SAPInfo* hall = record(201);
    SAPInfo* yard = record(203);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(yard, nullptr);

    std::atomic<bool> done{false};
    std::atomic<unsigned> hallMarks{0}, yardMarks{0};
    std::vector<std::thread> markers;
    markers.emplace_back([&] {
        while (!done.load()) {
            db.SetHotspotGate(hall, AP_CAPTIVE_WISPR);
            db.SetIsCPBrowserOpen(hall, true);
            db.SetConnectedToStatus(hall, true);
            db.StoreAccessibilityToReport(yard, ACCESSIBILITY_INTERNET);
            ++hallMarks;
        }
    });
    markers.emplace_back([&] {
        while (!done.load()) {
            db.SetRoamConnectTrialFlag(yard, true);
            db.SetAPConState(yard, NStatusDefs::AP_CON_CONNECTED);
            db.SetIsBrowserOpen(yard, true);
            ++yardMarks;
        }
    });
    int round = 1;
    for (; round <= 200 || hallMarks.load() < 20 || yardMarks.load() < 20; ++round)
        db.StoreScanResults(scan(round), nullptr, {});
    done = true;
    for (auto& t : markers) t.join();
    // One merge more with every mark made: a merge of records it already
    // knows keeps their portal marks.
    db.StoreScanResults(scan(round), nullptr, {});

    CAPInfoMapLocker locked;
    SAPInfo* sibling = db.GetAPByMacAddr(Mac(202), false);
    ASSERT_NE(sibling, nullptr);
    EXPECT_TRUE(hall->IsHotspotGate());
    EXPECT_TRUE(sibling->IsHotspotGate()) << "the network's other BSSID is marked alike";
    EXPECT_EQ(sibling->GetCaptiveType(), AP_CAPTIVE_WISPR);
    EXPECT_TRUE(sibling->IsCPBrowserOpen());
}

}  // namespace
