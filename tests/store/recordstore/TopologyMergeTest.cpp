#include <gtest/gtest.h>

#include <vector>

#include "APDatabaseSupport.h"
#include "CAutoLoginData.h"
#include "CConfiguration.h"
#include "CZuvoIni.h"
#include "MachineRootFixture.h"
#include "StoreFiles.h"

using namespace apdb;

namespace {

class TopologyMerge : public zuvo::test::MachineRootTest {
protected:
    TopologyMerge() { UseCoreMeasurementParams(); }
    std::unique_ptr<CAPDatabase> m_db = CAPDatabaseProbe::Make();
    std::vector<SProfileName> m_profiles;
    void Scan(const std::vector<SWiFiApInfo>& entries, SAPInfo* connected = nullptr) {
        m_db->StoreScanResults(entries, connected, m_profiles);
    }
    SAPInfo* At(unsigned char last) { return m_db->GetAPByMacAddr(apdb::Mac(last), false); }
};

// The server's answer for one access point.
void Answer(SAPInfo* r, UINT64 id, WORD accessibility, INT service, INT category, INT login, INT pay, WORD quality) {
    r->m_apData.SetMacAddr(r->MacAddress());
    r->m_apData.SetCNR(id);
    r->m_apData.SetAccessibilty(accessibility);
    r->m_apData.SetServiceType(service);
    r->m_apData.SetCategory(category);
    r->m_apData.SetLoginType(login);
    r->m_apData.SetPayType(pay);
    r->m_apData.SetSysQuality(quality);
    r->m_apData.SetUpdatedOnResponse();
}

TEST_F(TopologyMerge, AnswerForTheConnectedAccessPointKeepsInternet) {
    Scan({Entry(1, "used", -50), Entry(2, "other", -50)});
    SAPInfo* used = At(1);
    SAPInfo* other = At(2);
    used->m_connectivity.SetSystemQuality(11);
    other->m_connectivity.SetSystemQuality(22);
    other->SetHotspotGate(AP_CAPTIVE_PORTAL);  // found by the engine
    Answer(used, 100, ACCESSIBILITY_NO_INTERNET, 0, 0, 0, 0, 77);
    Answer(other, 200, ACCESSIBILITY_NO_INTERNET, 0, 0, 0, 0, 88);
    m_db->HandleTopologyResults(used);

    EXPECT_EQ(used->m_topology.GetAccessability(), ACCESSIBILITY_INTERNET);
    EXPECT_EQ(used->m_connectivity.GetSystemQuality(), 77);  // the server's
    EXPECT_EQ(other->m_topology.GetAccessability(), ACCESSIBILITY_NO_INTERNET);
    EXPECT_EQ(other->m_connectivity.GetSystemQuality(), 22);  // the engine's
    EXPECT_TRUE(other->IsHotspotGate());                      // the server never clears it
    EXPECT_EQ(m_db->GetAPByCNRID(200), other);
    EXPECT_FALSE(other->m_apData.GetUpdatedOnResponse());
    EXPECT_EQ(other->m_runtime.GetUpdatedSystemQuality(), 22);
}

TEST_F(TopologyMerge, OutOfRangeClassificationIsReplaced) {
    struct Case {
        INT category, login, pay;
        EApCategory wantCategory;
        EApLoginType wantLogin;
        EApCost wantPay;
    };
    const Case cases[] = {
        {30, 4, 2, AP_CATEGORY_NONE, AP_LOGIN_NONE, AP_COST_UNKNOWN},
        {29, 3, 5, static_cast<EApCategory>(29), AP_LOGIN_CREDENTIALS_2, AP_COST_UNKNOWN},
        {-1, 1, 1, AP_CATEGORY_NONE, AP_LOGIN_ACCEPT_TERMS, AP_COST_PAID},
    };
    unsigned char last = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        Scan({Entry(last, "net" + std::to_string(last), -50)});
        SAPInfo* r = At(last);
        Answer(r, last, ACCESSIBILITY_INTERNET, 0, c.category, c.login, c.pay, 50);
        m_db->HandleTopologyResults(nullptr);
        EXPECT_EQ(r->m_topology.GetAPCategory(), c.wantCategory);
        EXPECT_EQ(r->m_topology.GetAPLoginType(), c.wantLogin);
        EXPECT_EQ(r->m_topology.GetAPPayType(), c.wantPay);
        ++last;
    }
}

// A new record takes a fresh sibling's portal kind; a server answer that
// says the network is no portal clears the siblings instead.
TEST_F(TopologyMerge, SiblingsOfOneNetworkAreAligned) {
    Scan({Entry(1, "chain", -50)});
    m_db->SetHotspotGate(At(1), AP_CAPTIVE_WISPR);
    At(1)->m_runtime.SetRoamConnectTrialFlag(true);
    At(1)->m_runtime.SetOptimizeFavoriteNumOfTrials(3);
    Scan({Entry(1, "chain", -51), Entry(2, "chain", -52), Entry(3, "elsewhere", -52)});
    EXPECT_TRUE(At(2)->IsWISPrPortal());
    EXPECT_EQ(At(2)->m_runtime.GetOptimizeFavoriteNumOfTrials(), 3u);
    EXPECT_TRUE(At(2)->m_runtime.GetRoamConnectTrialFlag());
    EXPECT_FALSE(At(3)->IsHotspotGate());

    // The server's view: a record the server calls no portal clears its
    // fresh siblings' marks and gives them its category; a stale sibling
    // (aging 2) is neither read nor changed.
    Scan({Entry(5, "hotel", -50), Entry(6, "hotel", -50), Entry(7, "hotel", -50)});
    At(6)->SetHotspotGate(AP_CAPTIVE_PORTAL);
    At(7)->SetHotspotGate(AP_CAPTIVE_PORTAL);
    At(7)->m_runtime.SetAging(2);
    Answer(At(5), 5, ACCESSIBILITY_INTERNET, 0, 6, 1, 0, 50);
    m_db->HandleTopologyResults(nullptr);
    EXPECT_FALSE(At(5)->IsHotspotGate());
    EXPECT_FALSE(At(6)->IsHotspotGate());
    EXPECT_EQ(At(6)->m_topology.GetAPCategory(), 6);
    EXPECT_TRUE(At(7)->IsHotspotGate());
    EXPECT_EQ(At(7)->m_topology.GetAPCategory(), AP_CATEGORY_NONE);

    // Propagating setters reach every sibling whatever its aging.
    m_db->SetRoamConnectTrialFlag(At(2), false);
    EXPECT_EQ(At(1)->m_runtime.GetOptimizeFavoriteNumOfTrials(), 0u);
    m_db->SetIsBrowserOpen(At(5), true);
    EXPECT_TRUE(At(6)->IsBrowserOpen() && At(7)->IsBrowserOpen());
    EXPECT_FALSE(At(1)->IsBrowserOpen());
}

TEST_F(TopologyMerge, ConnectionStateFollowsNetworkAndSecurity) {
    Scan({Entry(1, "net", -50), Entry(2, "net", -50), Entry(3, "net", -50, ENC_TYPE_AES), Entry(4, "x", -50),
          Entry(5, "y", -50)});
    At(3)->m_runtime.SetAPConState(NStatusDefs::AP_CON_INTERNET);
    At(4)->m_runtime.SetAPConState(NStatusDefs::AP_CON_FAILED);
    At(5)->m_runtime.SetAPConState(NStatusDefs::AP_CON_CONNECTED);
    m_db->SetAPConState(At(1), NStatusDefs::AP_CON_ADDRESS_OBTAINED);
    EXPECT_EQ(At(1)->m_runtime.GetAPConState(), NStatusDefs::AP_CON_ADDRESS_OBTAINED);
    EXPECT_EQ(At(2)->m_runtime.GetAPConState(), NStatusDefs::AP_CON_ADDRESS_OBTAINED);
    EXPECT_EQ(At(3)->m_runtime.GetAPConState(), NStatusDefs::AP_CON_IDLE);
    EXPECT_EQ(At(4)->m_runtime.GetAPConState(), NStatusDefs::AP_CON_FAILED);
    EXPECT_EQ(At(5)->m_runtime.GetAPConState(), NStatusDefs::AP_CON_IDLE);
}

TEST_F(TopologyMerge, ProfilesMakeNetworksPreferred) {
    m_profiles = {Profile("home", ENC_TYPE_NONE), Profile("work", ENC_TYPE_AES)};
    Scan({Entry(1, "home", -50), Entry(2, "home", -50, ENC_TYPE_AES), Entry(3, "work", -50, ENC_TYPE_AES),
          Entry(4, "Work", -50, ENC_TYPE_AES)});
    // An open network with a profile is preferred only when categories are used.
    EXPECT_TRUE(At(1)->m_runtime.GetHaveProfile());
    EXPECT_EQ(At(1)->m_runtime.GetIsPrefered(), CConfiguration::GetUseCategories());
    EXPECT_FALSE(At(2)->m_runtime.GetHaveProfile() || At(2)->m_runtime.GetIsPrefered());
    EXPECT_TRUE(At(3)->m_runtime.GetIsPrefered());
    EXPECT_FALSE(At(4)->m_runtime.GetIsPrefered());  // names compare with case
    std::vector<SPreferedName> names;
    m_db->GetPreferedApList(&names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[1].secured);

    // A WISPr portal becomes preferred once it has valid auto-login credentials.
    Scan({Entry(5, "portal", -50)});
    m_db->SetHotspotGate(At(5), AP_CAPTIVE_WISPR);
    std::string digits;
    apdb::Mac(5).ToStdString(digits);
    SAutoLoginElement element;
    element.SetBssid(digits);
    element.SetSsid("portal");
    CAutoLoginData::GetInstance().SetElement(element);
    CAutoLoginData::GetInstance().SetCredentials(digits, "user", "secret", true);
    EXPECT_FALSE(At(5)->m_runtime.GetIsPrefered());
    Scan({Entry(5, "portal", -51)});
    EXPECT_TRUE(At(5)->m_runtime.GetIsPrefered());
}

TEST_F(TopologyMerge, CategoryAndProviderStatus) {
    Scan({Entry(1, "cafe", -50)});
    SAPInfo* r = At(1);
    r->m_topology.SetAPCategory(static_cast<EApCategory>(9));
    r->m_runtime.SetProvider(u"provider");
    EApCategory category = AP_CATEGORY_NONE;
    EApType type = AP_TYPE_NONE;
    m_db->GetApCategory(r, nullptr, nullptr, &category, nullptr, nullptr);
    EXPECT_EQ(category, 9);
    EXPECT_EQ(type, AP_TYPE_NONE);  // only the given pointer is written
    m_db->GetApCategory(nullptr, &type, nullptr, nullptr, nullptr, nullptr);
}

// The debug ini limits which access points are added and overrides the
// classification the server gives and the client programs see.
TEST_F(TopologyMerge, DebugIniFiltersAndOverrides) {
    ASSERT_TRUE(
        zuvo::test::WriteDataFile(CZuvoIni::FILE_NAME, "[Debug]\nDebugAP0=cafe\nDebugAPCategory0=cafe 0 7 1 0 0\n"));
    if (CZuvoIni::GetInstance().GetDebugAPSize() != 1)
        GTEST_SKIP() << "the debug ini was read earlier in this process (run through ctest)";
    m_db->ResetAPListChangedFlag();
    Scan({Entry(1, "cafe", -50), Entry(2, "other", -50)});
    EXPECT_TRUE(m_db->GetAPListChangedFlag());
    EXPECT_EQ(m_db->GetApNum(), 1u);
    SAPInfo* cafe = At(1);
    ASSERT_NE(cafe, nullptr);
    EApType type = AP_TYPE_NONE;
    EApCategory category = AP_CATEGORY_NONE;
    EApLoginType login = AP_LOGIN_NONE;
    EApCost cost = AP_COST_UNKNOWN;
    m_db->GetApCategory(cafe, &type, nullptr, &category, &login, &cost);
    EXPECT_EQ(type, CAPDatabase::GetApType(cafe));  // 0 in the entry: the record's own
    EXPECT_EQ(category, 7);
    EXPECT_EQ(login, AP_LOGIN_ACCEPT_TERMS);
    EXPECT_EQ(cost, AP_COST_FREE);
    Answer(cafe, 1, ACCESSIBILITY_INTERNET, 0, 3, 2, 1, 50);
    m_db->HandleTopologyResults(nullptr);
    EXPECT_EQ(cafe->m_topology.GetAPCategory(), 7);
    EXPECT_EQ(cafe->m_topology.GetAPPayType(), AP_COST_FREE);
}

}  // namespace
