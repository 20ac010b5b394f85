#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

#include "APDatabaseSupport.h"
#include "CAutoLoginData.h"
#include "CConfiguration.h"
#include "CMachineProperty.h"
#include "CRuntimeDatabase.h"
#include "MachineRootFixture.h"
#include "NRegEntries.h"

using namespace apdb;

namespace {

// A record the way a scan and the engine's checks leave it.
struct Shape {
    bool encrypted = false;
    bool preferred = false;
    SHORT accessibility = ACCESSIBILITY_NOT_MEASURED;
    EAPCaptiveType portal = AP_CAPTIVE_NONE;  // not 0: a portal of that kind
    EApLoginType login = AP_LOGIN_NONE;
    EApCategory category = AP_CATEGORY_NONE;
    EApCost cost = AP_COST_UNKNOWN;
    bool premium = false;
    bool adHoc = false;
    BYTE aging = 0;
    SHORT quality = 50;
};

void Apply(SAPInfo& r, const Shape& s) {
    r.m_topology.SetAPEncryptType(s.encrypted ? ENC_TYPE_AES : ENC_TYPE_NONE);
    r.m_runtime.SetIsPrefered(s.preferred);
    r.m_runtime.SetAccessabilityToReport(s.accessibility);
    if (s.portal != AP_CAPTIVE_NONE) r.SetHotspotGate(s.portal);
    r.m_topology.SetAPLoginType(s.login);
    r.m_topology.SetAPCategory(s.category);
    r.m_topology.SetAPPayType(s.cost);
    if (s.premium) r.m_runtime.SetProvider(u"provider");
    r.m_topology.SetNetworkBand(s.adHoc ? ROUTER_TYPE_ADHOC : ROUTER_TYPE_INFRASTRUCTURE);
    r.m_runtime.SetAging(s.aging);
    r.m_runtime.SetUpdatedSystemQuality(s.quality);
}

class AutoConnect : public zuvo::test::MachineRootTest {
protected:
    AutoConnect() {
        UseCoreMeasurementParams();
        CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
        runtime.SetAutoOther(true);
        runtime.SetDetectAccept(true);
        runtime.SetDetectCredentials(true);
    }
    std::unique_ptr<CAPDatabase> m_db = CAPDatabaseProbe::Make();

    // One record per shape, BSSIDs 1, 2, ... in the given order.
    std::vector<SAPInfo*> Make(const std::vector<Shape>& shapes) {
        std::vector<SWiFiApInfo> scan;
        for (size_t i = 0; i < shapes.size(); ++i)
            scan.push_back(Entry(static_cast<unsigned char>(i + 1), "net" + std::to_string(i), -60));
        m_db->StoreScanResults(scan, nullptr, {});
        std::vector<SAPInfo*> records;
        for (size_t i = 0; i < shapes.size(); ++i) {
            SAPInfo* r = m_db->GetAPByMacAddr(Mac(static_cast<unsigned char>(i + 1)), false);
            Apply(*r, shapes[i]);
            records.push_back(r);
        }
        CAPDatabaseProbe::CreateAutoConnectList(*m_db);
        return records;
    }
    std::vector<SAPInfo*> List() {
        std::vector<SAPInfo*> list;
        m_db->GetAutoConnectList(&list);
        return list;
    }
};

TEST_F(AutoConnect, Classifications) {
    struct Case {
        const char* what;
        Shape shape;
        EConType group;
        EApInfo info;
        EApType typeWithCategories;
    };
    Shape internet;
    internet.accessibility = ACCESSIBILITY_INTERNET;
    Shape securedInternet = internet;
    securedInternet.encrypted = true;
    Shape preferredSecured = securedInternet;
    preferredSecured.preferred = true;
    Shape portalUp = internet;
    portalUp.portal = AP_CAPTIVE_PORTAL;
    Shape portal;
    portal.portal = AP_CAPTIVE_WISPR;
    Shape noInternet;
    noInternet.accessibility = ACCESSIBILITY_NO_INTERNET;
    Shape securedUnmeasured;
    securedUnmeasured.encrypted = true;
    Shape preferredUnmeasured = securedUnmeasured;
    preferredUnmeasured.preferred = true;
    preferredUnmeasured.accessibility = ACCESSIBILITY_NO_INTERNET;
    Shape category = internet;
    category.category = static_cast<EApCategory>(4);
    Shape adHoc = internet;
    adHoc.adHoc = true;
    adHoc.category = static_cast<EApCategory>(4);
    const Case cases[] = {
        {"open with internet", internet, CON_TYPE_INTERNET, AP_INFO_AVAILABLE, AP_TYPE_OTHER},
        {"secured, not preferred", securedInternet, CON_TYPE_NONE, AP_INFO_NOT_AVAILABLE_SECURED, AP_TYPE_OTHER},
        {"secured, preferred", preferredSecured, CON_TYPE_INTERNET, AP_INFO_AVAILABLE_SECURED, AP_TYPE_PREFERRED},
        {"portal with internet", portalUp, CON_TYPE_INTERNET, AP_INFO_AVAILABLE_PORTAL, AP_TYPE_PUBLIC},
        {"portal unmeasured", portal, CON_TYPE_TO_MEASURE, AP_INFO_PORTAL, AP_TYPE_PUBLIC},
        {"open without internet", noInternet, CON_TYPE_NONE, AP_INFO_NOT_AVAILABLE, AP_TYPE_OTHER},
        {"secured unmeasured", securedUnmeasured, CON_TYPE_NONE, AP_INFO_NOT_AVAILABLE_SECURED, AP_TYPE_OTHER},
        {"preferred, no internet", preferredUnmeasured, CON_TYPE_NONE, AP_INFO_NOT_AVAILABLE_SECURED_PREFERRED,
         AP_TYPE_PREFERRED},
        {"category spot", category, CON_TYPE_INTERNET, AP_INFO_AVAILABLE, AP_TYPE_PUBLIC},
        {"ad hoc category spot", adHoc, CON_TYPE_INTERNET, AP_INFO_AVAILABLE, AP_TYPE_OTHER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SAPInfo r;
        Apply(r, c.shape);
        EXPECT_EQ(CAPDatabase::GetApGroup(&r), c.group);
        EXPECT_EQ(CAPDatabase::GetApInfo(&r), c.info);
        if (CConfiguration::GetUseCategories()) {
            EXPECT_EQ(CAPDatabase::GetApType(&r), c.typeWithCategories);
        }
    }
    EXPECT_EQ(CAPDatabase::GetApGroup(nullptr), CON_TYPE_NONE);
    EXPECT_EQ(CAPDatabase::GetApInfo(nullptr), AP_INFO_NONE);
    EXPECT_EQ(CAPDatabase::GetApType(nullptr), AP_TYPE_NONE);
}

TEST_F(AutoConnect, TestBlocksWhatTheUserDidNotAllow) {
    struct Case {
        const char* what;
        Shape shape;
        bool detectAccept, detectCredentials, autoOther;
        bool want;
    };
    Shape open;
    open.accessibility = ACCESSIBILITY_INTERNET;
    Shape aged = open;
    aged.aging = 1;
    Shape secured = open;
    secured.encrypted = true;
    Shape preferred = secured;
    preferred.preferred = true;
    Shape adHoc = open;
    adHoc.adHoc = true;
    Shape acceptTerms;
    acceptTerms.portal = AP_CAPTIVE_PORTAL;
    acceptTerms.login = AP_LOGIN_ACCEPT_TERMS;
    Shape signIn = acceptTerms;
    signIn.login = AP_LOGIN_CREDENTIALS;
    Shape noInternet;
    noInternet.accessibility = ACCESSIBILITY_NO_INTERNET;
    const Case cases[] = {
        {"open with internet", open, true, true, true, true},
        {"not seen by the last scan", aged, true, true, true, false},
        {"secured, not preferred", secured, true, true, true, false},
        {"secured, preferred", preferred, true, true, true, true},
        {"ad hoc", adHoc, true, true, true, false},
        {"accept terms, detection off", acceptTerms, false, true, true, false},
        {"accept terms, credentials off", acceptTerms, true, false, true, true},
        {"sign in, credentials off", signIn, true, false, true, false},
        {"sign in, accept terms off", signIn, false, true, true, true},
        {"open without internet", noInternet, true, true, true, true},
    };
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runtime.SetDetectAccept(c.detectAccept);
        runtime.SetDetectCredentials(c.detectCredentials);
        runtime.SetAutoOther(c.autoOther);
        SAPInfo r;
        Apply(r, c.shape);
        EXPECT_EQ(m_db->IsAPAutoConnect(&r), c.want);
    }
    // With categories, an unclassified network that is not preferred is
    // "other" and follows "Auto other".
    if (CConfiguration::GetUseCategories()) {
        runtime.SetAutoOther(false);
        SAPInfo r;
        Apply(r, open);
        EXPECT_FALSE(m_db->IsAPAutoConnect(&r));
    }
    SAPInfo declined;
    Apply(declined, open);
    declined.m_runtime.SetConfirmation(DISCLAIMER_DECLINED);
    runtime.SetAutoOther(true);
    EXPECT_FALSE(m_db->IsAPAutoConnect(&declined));
    EXPECT_FALSE(m_db->IsAPAutoConnect(nullptr));
}

TEST_F(AutoConnect, PremiumSpotsHeldBackUntilTheTimePasses) {
    Shape premium;
    premium.accessibility = ACCESSIBILITY_INTERNET;
    premium.premium = true;
    SAPInfo r;
    Apply(r, premium);
    EXPECT_TRUE(m_db->IsAPAutoConnect(&r));  // no setting
    const UINT64 now = static_cast<UINT64>(std::time(nullptr));
    struct Case {
        DWORD mode;
        UINT64 until;
        bool want;
    };
    for (const Case& c : {Case{2, now + 3600, false}, Case{2, now - 3600, true}, Case{1, now + 3600, true}}) {
        CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, c.mode, true, NRegEntries::APP_PROP_PATH);
        CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM_TIME, NRegEntries::APP_PROP_PATH).Set64(c.until);
        EXPECT_EQ(m_db->IsAPAutoConnect(&r), c.want) << c.mode;
    }
}

// The list holds the candidates in connection order; ties keep BSSID order.
TEST_F(AutoConnect, OrderOfTheList) {
    Shape group2;  // open, not measured yet
    Shape group1;
    group1.accessibility = ACCESSIBILITY_INTERNET;
    Shape preferred;
    preferred.encrypted = true;
    preferred.preferred = true;
    Shape wispr;
    wispr.portal = AP_CAPTIVE_WISPR;
    wispr.login = AP_LOGIN_CREDENTIALS;
    wispr.accessibility = ACCESSIBILITY_NO_INTERNET;
    Shape strongGroup2 = group2;
    strongGroup2.quality = 90;
    Shape noInternet;
    noInternet.accessibility = ACCESSIBILITY_NO_INTERNET;
    Shape secured;
    secured.encrypted = true;
    // BSSIDs 1..8 in this order.
    std::vector<SAPInfo*> r = Make({group2, noInternet, group1, group2, wispr, preferred, strongGroup2, secured});
    // Valid auto-login credentials for the WISPr portal.
    CAutoLoginData& logins = CAutoLoginData::GetInstance();
    std::string digits;
    r[4]->MacAddress().ToStdString(digits);
    SAutoLoginElement element;
    element.SetBssid(digits);
    element.SetSsid("net4");
    logins.SetElement(element);
    logins.SetCredentials(digits, "user", "secret", true);
    CAPDatabaseProbe::CreateAutoConnectList(*m_db);

    std::vector<SAPInfo*> want;
    if (CConfiguration::GetUseCategories())
        // A portal is a group criterion when categories are used.
        want = {r[5], r[4], r[2], r[6], r[0], r[3], r[1]};
    else want = {r[5], r[2], r[4], r[6], r[0], r[3], r[1]};
    EXPECT_EQ(List(), want);
    for (SAPInfo* record : r) EXPECT_EQ(record->m_runtime.GetIsAutoConnect(), record != r[7]);

    // The getter appends after what the vector held.
    SAPInfo a, b;
    std::vector<SAPInfo*> out{&a, &b};
    m_db->GetAutoConnectList(&out);
    ASSERT_EQ(out.size(), 2 + want.size());
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(out[2], want[0]);
    m_db->GetAutoConnectList(nullptr);
}

// The list's order is the stable sort by the pairwise predicate, over mixed records.
TEST_F(AutoConnect, ListOrderIsTheStableSortByThePredicate) {
    std::mt19937 random(7);
    std::vector<Shape> shapes;
    for (int i = 0; i < 200; ++i) {
        Shape s;
        s.encrypted = random() % 3 == 0;
        s.preferred = random() % 3 == 0;
        s.accessibility = static_cast<SHORT>(random() % 4);
        s.portal = static_cast<EAPCaptiveType>(random() % 3);
        s.login = static_cast<EApLoginType>(random() % 3);
        s.category = static_cast<EApCategory>(random() % 2 ? 0 : 5);
        s.cost = static_cast<EApCost>(random() % 3);
        s.premium = random() % 4 == 0;
        s.quality = static_cast<SHORT>(random() % 4 * 10);
        shapes.push_back(s);
    }
    Make(shapes);
    std::vector<SAPInfo*> list = List();
    ASSERT_GT(list.size(), 50u);
    std::vector<SAPInfo*> want = list;
    std::sort(want.begin(), want.end(), [](SAPInfo* a, SAPInfo* b) { return a->MacAddress() < b->MacAddress(); });
    std::stable_sort(want.begin(), want.end(), CAPDatabaseProbe::AutoConnectOrder);
    EXPECT_EQ(list, want);
}

}  // namespace
