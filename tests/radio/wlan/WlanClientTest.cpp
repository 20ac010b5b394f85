// The WLAN API client over the simulated machine: the records of a network
// collection, profile checks and mode rewrites, the guarded reopen, the
// current association and the notifications that reach the event table.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CClassFactory.h"
#include "CWlanClient.h"
#include "CWlanProfileXml.h"
#include "Eventually.h"
#include "ITrigger.h"
#include "MachineRootFixture.h"
#include "NTriggers.h"
#include "WlanScenario.h"
#include "platform/MachineModel.h"
#include "platform/Text.h"
#include "platform/Wlan.h"

namespace {

using namespace zuvo::test;

std::string SsidOf(const SWiFiApInfo& r) {
    return std::string(reinterpret_cast<const char*>(r.m_ssid), strnlen(reinterpret_cast<const char*>(r.m_ssid), 32));
}

std::string BssidOf(const unsigned char* b) { return zuvo::sim::MacText({b[0], b[1], b[2], b[3], b[4], b[5]}); }

SWiFiApInfo Request(const std::string& ssid, EEncType enc, EAuthMode auth) {
    SWiFiApInfo r{};
    std::memcpy(r.m_ssid, ssid.data(), ssid.size());
    r.m_encType = enc;
    r.m_authMode = auth;
    r.m_routerType = ROUTER_TYPE_INFRASTRUCTURE;
    return r;
}

std::unique_ptr<ITrigger> MakeTrigger() {
    std::unique_ptr<ITrigger> t(dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger)));
    t->Create(false, false);
    return t;
}

// Injects a fault of the simulated machine: the next `count` calls fail.
void Fault(const std::string& call, uint32_t error, uint32_t count) {
    zuvo::sim::Update([&](zuvo::sim::Model& m) {
        m.faults.push_back({call, error, count});
        return true;
    });
}

class WlanClientTest : public MachineRootTest {
protected:
    void SetUp() override {
        LoadScenarioText(m_root.Path(), ScenarioText());
        ASSERT_TRUE(zuvo::sim::ParseGuid(kWifiGuid, m_iface));
        m_client = std::make_unique<CWlanClient>();
    }
    void TearDown() override { m_client.reset(); }

    GUID m_iface{};
    std::unique_ptr<CWlanClient> m_client;
};

TEST_F(WlanClientTest, InterfacesAreNamedByTheirGuidInBraces) {
    std::vector<SAdaptorInfo> adapters;
    m_client->EnumInterfaces(adapters);
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_TRUE(adapters[0].m_guid == m_iface);
    EXPECT_STREQ(adapters[0].m_name, "{6f1c2a3b-1d2e-4f50-8a9b-0c1d2e3f4a5b}");
    EXPECT_EQ(std::u16string(adapters[0].m_wideName), u"{6f1c2a3b-1d2e-4f50-8a9b-0c1d2e3f4a5b}");
    EXPECT_EQ(std::u16string(adapters[0].m_description), u"{Simulated Wireless Adapter}");
}

TEST_F(WlanClientTest, CollectionRepeatsAccessPointsPerQueryAndCorrectsTheSignal) {
    // A stored profile names the hidden network.
    std::string profileDoc = zuvo::text::ToUtf8(
        CWlanProfileXml::Compose(u"Backroom", ENC_TYPE_TKIP, ROUTER_TYPE_INFRASTRUCTURE, AUTH_MODE_WPA_PSK, "k", true));
    zuvo::sim::Update([&](zuvo::sim::Model& m) {
        // Named other than its network, as a user may name a profile.
        std::string doc = profileDoc;
        doc.replace(doc.find("<name>Backroom</name>"), 21, "<name>Backroom-Pro</name>");
        m.profiles.push_back({kWifiGuid, u"Backroom-Pro", doc});
        return true;
    });

    std::vector<SWiFiApInfo> found(3);  // replaced, not appended to
    ASSERT_EQ(m_client->GetNetworks(m_iface, found), 0);
    struct Expected {
        std::string ssid, bssid;
        int32_t rssi;
        EEncType enc;
        EAuthMode auth;
        size_t times;
    };
    const Expected expected[] = {
        // An open network: both infrastructure queries are the same query.
        {"CoffeeShop", "02:00:00:00:01:01", -20, ENC_TYPE_NONE, AUTH_MODE_OPEN, 2},
        {"CoffeeShop", "02:00:00:00:01:02", -70, ENC_TYPE_NONE, AUTH_MODE_OPEN, 2},
        // A secured one shows only in the query with security.
        {"HomeNet", "02:00:00:00:02:01", -55, ENC_TYPE_AES, AUTH_MODE_RSNA_PSK, 1},
        // The hidden network under its profile's name.
        {"Backroom-Pro", "02:00:00:00:03:01", -70, ENC_TYPE_TKIP, AUTH_MODE_WPA_PSK, 1},
        {kLongSsid, "02:00:00:00:04:01", -60, ENC_TYPE_NONE, AUTH_MODE_OPEN, 2},
    };
    size_t total = 0;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.bssid);
        size_t times = 0;
        for (const SWiFiApInfo& r : found) {
            if (BssidOf(r.m_bssid) != e.bssid) continue;
            ++times;
            EXPECT_EQ(SsidOf(r), e.ssid);
            EXPECT_EQ(int32_t{r.m_rssi}, e.rssi);  // copied: the records are packed
            EXPECT_EQ(r.m_encType, e.enc);
            EXPECT_EQ(EAuthMode{r.m_authMode}, e.auth);
            EXPECT_EQ(r.m_routerType, ROUTER_TYPE_INFRASTRUCTURE);
        }
        EXPECT_EQ(times, e.times);
        total += e.times;
    }
    EXPECT_EQ(found.size(), total);
}

TEST_F(WlanClientTest, GuardedCallsReopenOnceForAStaleHandleOrParameter) {
    struct Case {
        uint32_t error, count;
        WORD status;
    };
    const Case cases[] = {
        {6, 1, 0},   // one reopen and the retry succeeds
        {87, 1, 0},  //
        {87, 2, 1},  // only one retry
        {5, 1, 1},   // other errors are not retried
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Fault("WlanGetAvailableNetworkList", c.error, c.count);
        std::vector<SWiFiApInfo> found;
        EXPECT_EQ(m_client->GetNetworks(m_iface, found), c.status);
        EXPECT_EQ(found.empty(), c.status != 0);
        zuvo::sim::Update([](zuvo::sim::Model& m) {
            m.faults.clear();
            return true;
        });
    }
    // A failing BSS query ends the collection with a failure.
    Fault("WlanGetNetworkBssList", 5, 1);
    std::vector<SWiFiApInfo> found;
    EXPECT_EQ(m_client->GetNetworks(m_iface, found), 1);
}

TEST_F(WlanClientTest, ProfilesAreCheckedListedSwitchedAndDeleted) {
    const std::u16string name = u"HomeNet";
    EXPECT_EQ(m_client->CheckProfile(m_iface, name, ENC_TYPE_AES), 1);  // none yet
    ASSERT_EQ(m_client->WriteProfile(m_iface, name, Request("HomeNet", ENC_TYPE_AES, AUTH_MODE_RSNA_PSK),
                                     "correct horse", false),
              0);
    EXPECT_EQ(m_client->CheckProfile(m_iface, name, ENC_TYPE_AES), 0);
    EXPECT_EQ(m_client->CheckProfile(m_iface, name, ENC_TYPE_TKIP), 75);

    // A name the service refuses.
    Fault("WlanSetProfile", 1206, 1);
    EXPECT_EQ(m_client->WriteProfile(m_iface, u"x", Request("x", ENC_TYPE_NONE, AUTH_MODE_OPEN), "", false), 54);

    std::vector<SProfileName> profiles;
    EXPECT_EQ(m_client->GetProfiles(m_iface, profiles), 0);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(CWlanClient::NameOf(profiles[0]), name);
    EXPECT_EQ(uint32_t{profiles[0].m_nameLength}, 7u);
    EXPECT_STREQ(profiles[0].m_ssid, "HomeNet");
    EXPECT_EQ(uint32_t{profiles[0].m_ssidLength}, 7u);
    EXPECT_TRUE(profiles[0].m_manual);
    EXPECT_EQ(profiles[0].m_encType, ENC_TYPE_AES);

    // To automatic and back; an unknown name is skipped.
    SProfileName unknown{};
    CWlanClient::SetName(unknown, u"Nope");
    profiles[0].m_manual = false;
    EXPECT_EQ(m_client->SetConnectionModes(m_iface, {unknown, profiles[0]}), 0);
    std::vector<SProfileName> now;
    m_client->GetProfiles(m_iface, now);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_FALSE(now[0].m_manual);
    now[0].m_manual = true;
    m_client->SetConnectionModes(m_iface, now);
    m_client->GetProfiles(m_iface, now);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_TRUE(now[0].m_manual);

    EXPECT_EQ(m_client->DeleteProfile(m_iface, name), 0);
    EXPECT_EQ(m_client->DeleteProfile(m_iface, name), 0);  // absent already
    Fault("WlanDeleteProfile", 5, 1);
    EXPECT_EQ(m_client->DeleteProfile(m_iface, name), 1);
    EXPECT_EQ(m_client->GetProfiles(m_iface, now), 0);
    EXPECT_TRUE(now.empty());
}

// A listed name is the profile's own name, whatever markup its document
// needed to keep it, and the network's name reads back the same.
TEST_F(WlanClientTest, ListedNamesAreTheProfilesNames) {
    const std::string names[] = {" lobby", " Fish & Chips", "tail <&> ", "plain & simple", " a]]>b "};
    for (const std::string& name : names)
        ASSERT_EQ(m_client->WriteProfile(m_iface, zuvo::text::Widen(name), Request(name, ENC_TYPE_NONE, AUTH_MODE_OPEN),
                                         "", false),
                  0)
            << name;
    std::vector<SProfileName> profiles;
    EXPECT_EQ(m_client->GetProfiles(m_iface, profiles), 0);
    ASSERT_EQ(profiles.size(), std::size(names));
    for (size_t i = 0; i < profiles.size(); ++i) {
        EXPECT_EQ(CWlanClient::NameOf(profiles[i]), zuvo::text::Widen(names[i]));
        EXPECT_EQ(std::string(profiles[i].m_ssid), names[i]);
        EXPECT_EQ(uint32_t{profiles[i].m_nameLength}, names[i].size());
    }
}

TEST_F(WlanClientTest, LongProfileNamesAreCutInTheListing) {
    const std::u16string longName(40, u'n');
    ASSERT_EQ(m_client->WriteProfile(m_iface, longName, Request("short", ENC_TYPE_NONE, AUTH_MODE_OPEN), "", false), 0);
    std::vector<SProfileName> profiles;
    EXPECT_EQ(m_client->GetProfiles(m_iface, profiles), 0);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(CWlanClient::NameOf(profiles[0]), std::u16string(32, u'n'));
    EXPECT_EQ(uint32_t{profiles[0].m_nameLength}, 40u);
}

TEST_F(WlanClientTest, AssociationSignalsTheTableAndReportsTheCurrentNetwork) {
    auto connected = MakeTrigger(), disconnected = MakeTrigger();
    CWlanClient::SetEvent(CWlanClient::EVENT_CONNECTED, connected.get());
    CWlanClient::SetEvent(CWlanClient::EVENT_DISCONNECTED, disconnected.get());

    unsigned char ssid[32];
    unsigned char bssid[6];
    std::memset(ssid, 0xAA, sizeof ssid);
    std::memset(bssid, 0xBB, sizeof bssid);
    // Not connected: an empty name, and the BSSID buffer as it was.
    EXPECT_EQ(m_client->QueryCurrentSsid(m_iface, ssid), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ssid), 32), std::string(32, '\0'));
    EXPECT_TRUE(m_client->QueryCurrentBssid(m_iface, bssid));
    EXPECT_EQ(BssidOf(bssid), "bb:bb:bb:bb:bb:bb");

    // A 31-byte name after a 32-byte buffer full of another value: nothing
    // of the old bytes stays behind the name.
    SWiFiApInfo request = Request(kLongSsid, ENC_TYPE_NONE, AUTH_MODE_OPEN);
    const std::u16string name = zuvo::text::Widen(kLongSsid);
    ASSERT_EQ(m_client->WriteProfile(m_iface, name, request, "", false), 0);
    ASSERT_EQ(m_client->Connect(m_iface, name, request), 0);
    ASSERT_NE(NTriggers::WaitForTrigger(connected.get(), 10000), nullptr);
    std::memset(ssid, 0xAA, sizeof ssid);
    EXPECT_EQ(m_client->QueryCurrentSsid(m_iface, ssid), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ssid), 32), kLongSsid + '\0');
    EXPECT_TRUE(m_client->QueryCurrentBssid(m_iface, bssid));
    EXPECT_EQ(BssidOf(bssid), "02:00:00:00:04:01");

    EXPECT_EQ(m_client->Disconnect(m_iface), 0);
    EXPECT_NE(NTriggers::WaitForTrigger(disconnected.get(), 10000), nullptr);

    // A connection that the key check refuses tells no "associated": once
    // the machine has refused it, the connected event is not set.
    NTriggers::WaitForTrigger(connected.get(), 0);
    SWiFiApInfo home = Request("HomeNet", ENC_TYPE_AES, AUTH_MODE_RSNA_PSK);
    ASSERT_EQ(m_client->WriteProfile(m_iface, u"HomeNet", home, "wrong horse", false), 0);
    ASSERT_EQ(m_client->Connect(m_iface, u"HomeNet", home), 0);
    constexpr uint32_t kSourceAcm = 8, kConnectionComplete = 10;
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        const zuvo::sim::Model m = zuvo::sim::Load();
        for (const auto& e : m.events)
            if (e.source == kSourceAcm && e.code == kConnectionComplete && e.reason != 0) return true;
        return false;
    }));
    EXPECT_EQ(NTriggers::WaitForTrigger(connected.get(), 0), nullptr);

    m_client.reset();
    CWlanClient::ClearEvent(CWlanClient::EVENT_CONNECTED, connected.get());
    CWlanClient::ClearEvent(CWlanClient::EVENT_DISCONNECTED, disconnected.get());
}

TEST_F(WlanClientTest, AHandleOpenedWhileTheServiceWasStoppedIsReopenedByTheFirstCall) {
    m_client.reset();
    // The service stopped: the client has no handle.
    LoadScenarioText(m_root.Path(), ScenarioText(R"(, "services": [{"name": "Wlansvc", "running": false}])"));
    m_client = std::make_unique<CWlanClient>();
    std::vector<SAdaptorInfo> adapters;
    m_client->EnumInterfaces(adapters);
    EXPECT_TRUE(adapters.empty());
    // Started again: the next call opens a handle and succeeds.
    LoadScenarioText(m_root.Path(), ScenarioText(R"(, "services": [{"name": "Wlansvc", "running": true}])"));
    m_client->EnumInterfaces(adapters);
    EXPECT_EQ(adapters.size(), 1u);
}

}  // namespace
