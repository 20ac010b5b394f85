// The Vista/7 driver object from its factory over the simulated machine: one
// whole connection, the cancelled association, the association's profile
// choices, the stored profiles' modes (restored also when the engine never
// asked), adapter selection with its usage hits, and the edge statuses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CClassDriverEnvFactory.h"
#include "CDriverInt.h"
#include "CEncKey.h"
#include "CSsid.h"
#include "CWlanProfileXml.h"
#include "HttpFixture.h"
#include "IWiFi.h"
#include "MachineRootFixture.h"
#include "WlanScenario.h"
#include "platform/MachineModel.h"
#include "platform/Text.h"

namespace {

using namespace zuvo::test;
using zuvo::sim::Model;

CSsid Ssid(const std::string& text) {
    CSsid ssid;
    ssid.assign(text.data(), static_cast<unsigned>(text.size()));
    return ssid;
}

CEncKey Key(const std::string& text) {
    CEncKey key;
    for (size_t i = 0; i < text.size(); ++i) key.SetAt(static_cast<unsigned>(i), static_cast<unsigned char>(text[i]));
    return key;
}

std::string SsidOf(const unsigned char* bytes) {
    return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), 32));
}

const zuvo::sim::Profile* StoredProfile(const Model& m, const std::u16string& name) {
    for (const auto& p : m.profiles)
        if (p.name == name) return &p;
    return nullptr;
}

// The "sid" of every usage hit the web fixture received.
std::multiset<std::string> HitSteps(const HttpFixture& web) {
    std::multiset<std::string> steps;
    for (const RecordedRequest& r : web.Requests()) {
        size_t at = r.target.find("sid=");
        if (at != std::string::npos) steps.insert(r.target.substr(at + 4, r.target.find('&', at) - at - 4));
    }
    return steps;
}

// A stored profile document in automatic or manual mode, without a key.
std::string OpenProfileXml(const std::string& name, bool manual) {
    std::u16string doc = CWlanProfileXml::Compose(zuvo::text::Widen(name), ENC_TYPE_NONE, ROUTER_TYPE_INFRASTRUCTURE,
                                                  AUTH_MODE_OPEN, "", false);
    if (!manual) doc = CWlanProfileXml::ToAutomatic(doc);
    return zuvo::text::ToUtf8(doc);
}

class DriverIntTest : public MachineRootTest {
protected:
    void SetUp() override { Load(ScenarioText()); }

    void Load(const std::string& scenario) {
        LoadScenarioText(m_root.Path(), scenario);
        // Usage hits go to the recording fixture.
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/hosts.ini") << "WEB=" << m_web.Host() << ":" << m_web.Port() << "\n";
    }

    // A driver from the factory, as the engine gets it.
    void MakeDriver() {
        m_made.reset(CClassDriverEnvFactory::GetInterface());
        m_wifi = dynamic_cast<IWiFi*>(m_made.get());
        ASSERT_NE(m_wifi, nullptr);
    }

    void AddProfiles(const std::vector<std::pair<std::string, bool>>& profiles) {
        zuvo::sim::Update([&](Model& m) {
            for (const auto& [name, manual] : profiles)
                m.profiles.push_back({kWifiGuid, zuvo::text::Widen(name), OpenProfileXml(name, manual)});
            return true;
        });
    }

    // Whether each named stored profile is manual now.
    std::vector<bool> Modes(const std::vector<std::string>& names) {
        auto snap = zuvo::sim::Snapshot();
        std::vector<bool> modes;
        for (const std::string& name : names) {
            const zuvo::sim::Profile* p = StoredProfile(*snap, zuvo::text::Widen(name));
            modes.push_back(p && CWlanProfileXml::IsManual(zuvo::text::FromUtf8(p->xml)));
        }
        return modes;
    }

    HttpFixture m_web;
    std::unique_ptr<IBaseInt> m_made;
    IWiFi* m_wifi = nullptr;
};

TEST_F(DriverIntTest, ScansConnectsWithTheKeyGetsTheLeaseAndDisconnects) {
    MakeDriver();
    ASSERT_EQ(m_wifi->Config(true), 0);

    std::vector<SWiFiApInfo> found;
    unsigned count = 99;
    EXPECT_EQ(m_wifi->Scan(SCAN_TYPE_START, found, count), 0);
    ASSERT_EQ(m_wifi->Scan(SCAN_TYPE_COLLECT, found, count), 0);
    EXPECT_EQ(count, found.size());
    std::set<std::string> networks;
    for (const SWiFiApInfo& r : found) networks.insert(SsidOf(r.m_ssid));
    EXPECT_EQ(networks, (std::set<std::string>{"CoffeeShop", "HomeNet", kLongSsid}));

    bool written = false;
    ASSERT_EQ(m_wifi->F1Association(Ssid("HomeNet"), ENC_TYPE_AES, Key("correct horse"), AUTH_MODE_RSNA_PSK,
                                    ROUTER_TYPE_INFRASTRUCTURE, 10000, &written),
              0);
    EXPECT_TRUE(written);
    // The profile written is the adapter's document, byte for byte.
    const zuvo::sim::Profile* stored = StoredProfile(*zuvo::sim::Snapshot(), u"HomeNet");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->xml,
              zuvo::text::ToUtf8(CWlanProfileXml::Compose(u"HomeNet", ENC_TYPE_AES, ROUTER_TYPE_INFRASTRUCTURE,
                                                          AUTH_MODE_RSNA_PSK, "correct horse", false)));

    BYTE bssid[8] = {}, gateway[8] = {}, mask[8] = {}, ip[8] = {};
    ASSERT_EQ(m_wifi->F3Dhcp(bssid, gateway, mask, ip, 10000), 0);
    EXPECT_EQ(std::vector<BYTE>(ip, ip + 8), (std::vector<BYTE>{192, 168, 1, 23, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<BYTE>(mask, mask + 4), (std::vector<BYTE>{255, 255, 255, 0}));
    EXPECT_EQ(std::vector<BYTE>(gateway, gateway + 4), (std::vector<BYTE>{192, 168, 1, 1}));

    BYTE ssid[32];
    std::memset(ssid, 0xAA, sizeof ssid);
    ASSERT_EQ(m_wifi->GetSSID(ssid), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ssid), 32), "HomeNet" + std::string(25, '\0'));
    BYTE current[6] = {};
    EXPECT_EQ(m_wifi->GetAPBSsid(current), 0);
    EXPECT_EQ(zuvo::sim::MacText({current[0], current[1], current[2], current[3], current[4], current[5]}),
              "02:00:00:00:02:01");

    EXPECT_EQ(m_wifi->ApDisconnect(5000), 0);
    EXPECT_TRUE(WaitForMachine([](const Model& m) { return m.adapters[0].state == 0; }));
    EXPECT_EQ(m_wifi->GetSSID(ssid), 0);
    EXPECT_EQ(ssid[0], 0);

    // The one adapter was counted in a usage hit.
    m_web.WaitForRequests(1);
    EXPECT_EQ(HitSteps(m_web), (std::multiset<std::string>{"514"}));
}

TEST_F(DriverIntTest, CancelEndsTheAssociationWaitWith76) {
    // The access point never answers within the test.
    Load(ScenarioText().replace(ScenarioText().find("\"associationMs\": 20"), 19, "\"associationMs\": 600000"));
    MakeDriver();
    ASSERT_EQ(m_wifi->Config(false), 0);
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done) {
            m_wifi->CancelF1();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    bool written = false;
    WORD status = m_wifi->F1Association(Ssid("CoffeeShop"), ENC_TYPE_NONE, Key(""), AUTH_MODE_OPEN,
                                        ROUTER_TYPE_INFRASTRUCTURE, 600000, &written);
    done = true;
    canceller.join();
    EXPECT_EQ(status, 76);
    EXPECT_TRUE(written);  // an open network with no profile gets one
}

TEST_F(DriverIntTest, AssociationChoosesBetweenTheStoredProfileAndANewOne) {
    MakeDriver();
    ASSERT_EQ(m_wifi->Config(false), 0);
    auto profileOf = [](const std::u16string& name) {
        const zuvo::sim::Profile* p = StoredProfile(*zuvo::sim::Snapshot(), name);
        return p ? p->xml : std::string();
    };

    // Secured, no key and no profile: 4 before any connection attempt.
    bool written = false;
    EXPECT_EQ(m_wifi->F1Association(Ssid("HomeNet"), ENC_TYPE_AES, Key(""), AUTH_MODE_RSNA_PSK,
                                    ROUTER_TYPE_INFRASTRUCTURE, 10000, &written),
              4);
    EXPECT_FALSE(written);
    EXPECT_EQ(profileOf(u"HomeNet"), "");
    EXPECT_EQ(zuvo::sim::Snapshot()->adapters[0].state, 0u);

    // A stored profile of another cipher is replaced by one written from the key.
    ASSERT_EQ(m_wifi->CreateProfile(Ssid("HomeNet"), ENC_TYPE_TKIP, Key("old"), AUTH_MODE_WPA_PSK,
                                    ROUTER_TYPE_INFRASTRUCTURE),
              0);
    EXPECT_NE(profileOf(u"HomeNet").find("<nonBroadcast>true</nonBroadcast>"), std::string::npos);
    EXPECT_EQ(m_wifi->F1Association(Ssid("HomeNet"), ENC_TYPE_AES, Key("correct horse"), AUTH_MODE_RSNA_PSK,
                                    ROUTER_TYPE_INFRASTRUCTURE, 10000, &written),
              0);
    EXPECT_TRUE(written);
    EXPECT_NE(profileOf(u"HomeNet").find("<encryption>AES</encryption>"), std::string::npos);
    EXPECT_EQ(profileOf(u"HomeNet").find("nonBroadcast"), std::string::npos);

    // The profile of the same cipher is reused without a key; the flag is
    // never cleared by a call that wrote nothing.
    EXPECT_EQ(m_wifi->ApDisconnect(5000), 0);
    written = true;
    EXPECT_EQ(m_wifi->F1Association(Ssid("HomeNet"), ENC_TYPE_AES, Key(""), AUTH_MODE_RSNA_PSK,
                                    ROUTER_TYPE_INFRASTRUCTURE, 10000, &written),
              0);
    EXPECT_TRUE(written);
    EXPECT_NE(profileOf(u"HomeNet").find("<keyMaterial>correct horse</keyMaterial>"), std::string::npos);

    // A refused document gives 54.
    zuvo::sim::Update([](Model& m) {
        m.faults.push_back({"WlanSetProfile", 1206, 1});
        return true;
    });
    EXPECT_EQ(m_wifi->CreateProfile(Ssid("Other"), ENC_TYPE_NONE, Key(""), AUTH_MODE_OPEN, ROUTER_TYPE_INFRASTRUCTURE),
              54);
}

TEST_F(DriverIntTest, ProfileModesAreRestoredAtTheEndEvenWithoutTheRestoreCall) {
    AddProfiles({{"Auto1", false}, {"Auto2", false}, {"Manual1", true}});
    const std::vector<std::string> names = {"Auto1", "Auto2", "Manual1"};
    MakeDriver();
    ASSERT_EQ(m_wifi->Config(true), 0);
    EXPECT_EQ(m_wifi->SetAllProfilesToManual(), 0);
    EXPECT_EQ(Modes(names), (std::vector<bool>{true, true, true}));
    // A second call remembers nothing twice.
    EXPECT_EQ(m_wifi->SetAllProfilesToManual(), 0);

    // Restoring gives the remembered profiles their mode back; one the user
    // set to automatic meanwhile is left alone, a manual one never
    // remembered stays manual.
    zuvo::sim::Update([](Model& m) {
        for (auto& p : m.profiles)
            if (p.name == u"Auto2") p.xml = OpenProfileXml("Auto2", false);
        return true;
    });
    const std::string auto2Before = zuvo::sim::Snapshot()->profiles[1].xml;
    EXPECT_EQ(m_wifi->SetAllProfilesToOriginalMode(), 0);
    EXPECT_EQ(Modes(names), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(StoredProfile(*zuvo::sim::Snapshot(), u"Auto2")->xml, auto2Before);

    // The engine fails after switching them again and never restores: the
    // driver's end does.
    EXPECT_EQ(m_wifi->SetAllProfilesToManual(), 0);
    EXPECT_EQ(Modes(names), (std::vector<bool>{true, true, true}));
    m_made.reset();
    EXPECT_EQ(Modes(names), (std::vector<bool>{false, false, true}));
    // The switched documents differ from the originals only in the mode
    // element and in the line breaks the textual rewrites leave behind.
    auto withoutBreaks = [](std::string doc) {
        for (size_t at; (at = doc.find("\r\n")) != std::string::npos;) doc.erase(at, 2);
        return doc;
    };
    EXPECT_EQ(withoutBreaks(StoredProfile(*zuvo::sim::Snapshot(), u"Auto1")->xml),
              withoutBreaks(OpenProfileXml("Auto1", false)));
}

TEST_F(DriverIntTest, ASecuredStoredProfileKeepsItsKeyThroughTheModeSwitches) {
    std::u16string doc = CWlanProfileXml::Compose(u"HomeNet", ENC_TYPE_AES, ROUTER_TYPE_INFRASTRUCTURE,
                                                  AUTH_MODE_RSNA_PSK, "correct horse", false);
    zuvo::sim::Update([&](Model& m) {
        m.profiles.push_back({kWifiGuid, u"HomeNet", zuvo::text::ToUtf8(CWlanProfileXml::ToAutomatic(doc))});
        return true;
    });
    MakeDriver();
    ASSERT_EQ(m_wifi->Config(false), 0);
    EXPECT_EQ(m_wifi->SetAllProfilesToManual(), 0);
    EXPECT_EQ(m_wifi->SetAllProfilesToOriginalMode(), 0);
    EXPECT_EQ(Modes({"HomeNet"}), (std::vector<bool>{false}));
    // The stored profile is reused without a key and still passes the key
    // check: the lease comes.
    bool written = false;
    ASSERT_EQ(m_wifi->F1Association(Ssid("HomeNet"), ENC_TYPE_AES, Key(""), AUTH_MODE_RSNA_PSK,
                                    ROUTER_TYPE_INFRASTRUCTURE, 10000, &written),
              0);
    EXPECT_FALSE(written);
    BYTE bssid[8] = {}, gateway[8] = {}, mask[8] = {}, ip[8] = {};
    ASSERT_EQ(m_wifi->F3Dhcp(bssid, gateway, mask, ip, 10000), 0);
    EXPECT_EQ(std::vector<BYTE>(ip, ip + 4), (std::vector<BYTE>{192, 168, 1, 23}));
}

// Names with a blank at either end are kept in CDATA sections, where an
// ampersand stands as it is: such profiles are listed under their own names,
// so their modes switch and come back, and a network of such a name joins.
TEST_F(DriverIntTest, NamesWithOuterBlanksAndAmpersandsAreListedSwitchedAndJoined) {
    std::string scenario = ScenarioText();
    scenario.replace(scenario.find("\"accessPoints\": ["), 17,
                     R"("accessPoints": [
    {"ssid": " Fish & Chips", "bssid": "02:00:00:00:05:01", "rssi": -50, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "salt & vinegar", "ip": "10.0.5.7", "gateway": "10.0.5.1", "dhcpServer": "10.0.5.1"},)");
    Load(scenario);
    const std::vector<std::string> names = {" lobby", "Corner & Co ", "\tboth & ends "};
    AddProfiles({{names[0], false}, {names[1], false}, {names[2], false}});
    MakeDriver();
    ASSERT_EQ(m_wifi->Config(false), 0);
    EXPECT_EQ(m_wifi->SetAllProfilesToManual(), 0);
    EXPECT_EQ(Modes(names), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(m_wifi->SetAllProfilesToOriginalMode(), 0);
    EXPECT_EQ(Modes(names), (std::vector<bool>{false, false, false}));

    bool written = false;
    ASSERT_EQ(m_wifi->F1Association(Ssid(" Fish & Chips"), ENC_TYPE_AES, Key("salt & vinegar"), AUTH_MODE_RSNA_PSK,
                                    ROUTER_TYPE_INFRASTRUCTURE, 10000, &written),
              0);
    EXPECT_TRUE(written);
    ASSERT_NE(StoredProfile(*zuvo::sim::Snapshot(), u" Fish & Chips"), nullptr);
    BYTE bssid[8] = {}, gateway[8] = {}, mask[8] = {}, ip[8] = {};
    ASSERT_EQ(m_wifi->F3Dhcp(bssid, gateway, mask, ip, 10000), 0);
    EXPECT_EQ(std::vector<BYTE>(ip, ip + 4), (std::vector<BYTE>{10, 0, 5, 7}));
    BYTE ssid[32] = {};
    ASSERT_EQ(m_wifi->GetSSID(ssid), 0);
    EXPECT_EQ(SsidOf(ssid), " Fish & Chips");
}

TEST_F(DriverIntTest, ConfigurationSelectsTheFirstAdapterAndCountsThemInUsageHits) {
    struct Case {
        std::string adapters;  // replaces the scenario's adapter list
        std::string wlanService;
        bool initial;
        WORD status;
        std::multiset<std::string> hits;
    };
    const std::string wifi = std::string(R"({"guid": ")") + kWifiGuid +
                             R"(", "kind": "wifi", "mac": "00:1b:77:10:20:30"})";
    const std::string second = std::string(R"({"guid": ")") + kSecondWifiGuid +
                               R"(", "kind": "wifi", "mac": "00:1b:77:10:20:31"})";
    const Case cases[] = {
        {wifi, "true", true, 0, {"514"}},
        {"", "true", true, 69, {"513"}},
        {"", "true", false, 69, {}},
        {second + ", " + wifi, "true", true, 0, {"515"}},
        // The WLAN service stopped: an initial configuration starts it
        // (counted) and finds the adapter; a later one does not start it.
        {wifi, "false", true, 0, {"512", "514"}},
        {wifi, "false", false, 67, {}},
    };
    size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapters + " service running " + c.wlanService + (c.initial ? " initial" : ""));
        std::string scenario = ScenarioText(R"(, "services": [{"name": "Dhcp"}, {"name": "Wlansvc", "running": )" +
                                            c.wlanService + "}]");
        size_t a = scenario.find("\"adapters\": [");
        size_t b = scenario.find("],", a);
        scenario.replace(a, b - a + 1, "\"adapters\": [" + c.adapters + "]");
        Load(scenario);
        MakeDriver();
        EXPECT_EQ(m_wifi->Config(c.initial), c.status);
        if (c.status == 0) {
            // The first adapter of the list is the one used.
            std::vector<SWiFiApInfo> found;
            unsigned count = 0;
            EXPECT_EQ(m_wifi->Scan(SCAN_TYPE_COLLECT, found, count), 0);
            EXPECT_FALSE(found.empty());
            EXPECT_TRUE(m_wifi->IsWifiServiceOk());
            EXPECT_TRUE(m_wifi->IsWifiAdaptorOk());
            BYTE mac[6] = {};
            EXPECT_EQ(m_wifi->GetAdapterMac(mac), 0);
            EXPECT_EQ(mac[5], c.adapters.rfind(second, 0) == 0 ? 0x31 : 0x30);
        }
        m_made.reset();
        auto requests = m_web.WaitForRequests(before + c.hits.size(), c.hits.empty() ? 300 : 10000);
        std::multiset<std::string> steps;
        for (size_t i = before; i < requests.size(); ++i) {
            size_t at = requests[i].target.find("sid=");
            if (at != std::string::npos)
                steps.insert(requests[i].target.substr(at + 4, requests[i].target.find('&', at) - at - 4));
        }
        EXPECT_EQ(steps, c.hits);
        before = requests.size();
    }
}

TEST_F(DriverIntTest, EdgeStatuses) {
    MakeDriver();
    std::vector<SWiFiApInfo> found(2);
    unsigned count = 7;
    // Not configured yet: scan type 2 is refused, nothing else changes.
    EXPECT_EQ(m_wifi->Scan(static_cast<EScanType>(2), found, count), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(found.size(), 2u);
    ASSERT_EQ(m_wifi->Config(false), 0);
    EXPECT_TRUE(m_wifi->RepairWifiManager());
    EXPECT_TRUE(m_wifi->IsWifiManagerOk());
    // Not connected: a short disconnect returns the call's own status at
    // once; a longer one waits for a disconnection that never comes.
    EXPECT_EQ(m_wifi->ApDisconnect(200), 0);
    EXPECT_EQ(m_wifi->ApDisconnect(201), 51);
    // Deleting a profile that does not exist succeeds.
    EXPECT_EQ(m_wifi->DeleteProfile(Ssid("Nowhere")), 0);
}

}  // namespace
