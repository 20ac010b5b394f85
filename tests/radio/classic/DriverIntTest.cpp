// The XP driver object from its factory over the simulated machine: adapter
// selection with its usage hits and the service's management flag, the
// association's choices between the preferred network and a new one, its
// waits and cancel, the scan through the adapter's driver, the preferred
// networks' modes, and the cellular modem's recognition.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CCellularInterface.h"
#include "CClassDriverEnvFactory.h"
#include "CDriverInt.h"
#include "CEncKey.h"
#include "CSsid.h"
#include "HttpFixture.h"
#include "IWiFi.h"
#include "XpMachine.h"
#include "platform/MachineModel.h"
#include "platform/Services.h"

namespace {

using namespace zuvo::test;
using namespace NStatusDefs;
namespace sim = zuvo::sim;

CSsid Ssid(const std::string& text) {
    CSsid ssid;
    ssid.FromStdString(text);
    return ssid;
}

CEncKey Key(const std::string& text) {
    CEncKey key;
    for (size_t i = 0; i < text.size(); ++i) key.SetAt(static_cast<unsigned>(i), static_cast<unsigned char>(text[i]));
    return key;
}

std::string Name(const unsigned char* bytes) {
    return std::string(reinterpret_cast<const char*>(bytes), CSsid::Size(reinterpret_cast<const char*>(bytes)));
}

std::multiset<std::string> Steps(const std::vector<RecordedRequest>& requests, size_t from = 0) {
    std::multiset<std::string> steps;
    for (size_t i = from; i < requests.size(); ++i) {
        size_t at = requests[i].target.find("sid=");
        if (at != std::string::npos)
            steps.insert(requests[i].target.substr(at + 4, requests[i].target.find('&', at) - at - 4));
    }
    return steps;
}

class XpDriverTest : public MachineRootTest {
protected:
    void SetUp() override { Load(kXpScenario); }

    void Load(const std::string& scenario) {
        LoadXpMachine(m_root.Path(), scenario);
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/hosts.ini") << "WEB=" << m_web.Host() << ":" << m_web.Port() << "\n";
    }

    void MakeDriver() {
        m_made.reset(CClassDriverEnvFactory::GetInterface());
        m_wifi = dynamic_cast<IWiFi*>(m_made.get());
        ASSERT_NE(m_wifi, nullptr);
    }

    WORD Associate(const std::string& ssid, EEncType enc, const std::string& key, unsigned timeoutMs, bool* written) {
        EAuthMode auth = enc == ENC_TYPE_AES ? AUTH_MODE_RSNA_PSK : static_cast<EAuthMode>(0);
        return m_wifi->F1Association(Ssid(ssid), enc, Key(key), auth, ROUTER_TYPE_INFRASTRUCTURE, timeoutMs, written);
    }

    std::string CurrentSsid() {
        BYTE name[32];
        std::memset(name, 0xAA, sizeof name);
        EXPECT_EQ(m_wifi->GetSSID(name), 0);
        return Name(name);
    }

    HttpFixture m_web;
    std::unique_ptr<IBaseInt> m_made;
    IWiFi* m_wifi = nullptr;
};

TEST_F(XpDriverTest, ConfigurationCountsAdaptersSelectsTheFirstAndMakesTheServiceManageIt) {
    const std::string second =
        R"({"guid": "{7A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9}", "kind": "wifi", "mac": "00:1b:77:10:20:31"},)";
    struct Case {
        std::string scenario;
        bool initial;
        WORD status;
        std::multiset<std::string> hits;
    } cases[] = {
        {kXpScenario, true, 0, {"514"}},
        {std::string(kXpScenario).insert(std::string(kXpScenario).find("\"adapters\": [") + 13, second),
         true,
         0,
         {"515"}},
        {std::string(kXpScenario)
             .replace(std::string(kXpScenario).find("\"kind\": \"wifi\""), 14, "\"kind\": \"wired\""),
         true,
         CS_NO_WIFI_ADAPTER,
         {"513"}},
        // The service stopped: no adapter is looked for and no hit is sent.
        {std::string(kXpScenario)
             .replace(std::string(kXpScenario).find("{\"name\": \"WZCSVC\"}"), 18,
                      "{\"name\": \"WZCSVC\", \"running\": false}"),
         false,
         CS_WIFI_SERVICE_DOWN,
         {}},
        // The service does not manage the adapter: only the initial configuration makes it.
        {std::string(kXpScenario)
             .replace(std::string(kXpScenario).find("\"wzc\": {"), 8,
                      "\"wzc\": {\"interfaces\": [{\"iface\": \"" + kXpWifi + "\", \"managed\": false}], "),
         false,
         CS_WIFI_SERVICE_DOWN,
         {"514"}},
    };
    size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Load(c.scenario);
        MakeDriver();
        EXPECT_EQ(m_wifi->Config(c.initial), c.status);
        if (c.status == 0) {
            BYTE mac[6] = {};
            EXPECT_EQ(m_wifi->GetAdapterMac(mac), 0);
            EXPECT_EQ(mac[5], c.hits.count("515") ? 0x31 : 0x30);
            EXPECT_TRUE(m_wifi->IsWifiAdaptorOk());
            EXPECT_TRUE(m_wifi->IsWifiManagerOk());
            // A later configuration lists the adapters afresh, not twice.
            EXPECT_EQ(m_wifi->Config(false), 0);
            EXPECT_EQ(mac[5], c.hits.count("515") ? 0x31 : 0x30);
        }
        if (c.scenario.find("\"managed\": false") != std::string::npos) {
            EXPECT_FALSE(m_wifi->IsWifiManagerOk());
            EXPECT_EQ(m_wifi->Config(true), 0);
            EXPECT_TRUE(m_wifi->IsWifiManagerOk());
        }
        m_made.reset();
        auto requests = m_web.WaitForRequests(before + c.hits.size(), c.hits.empty() ? 300 : 10000);
        EXPECT_EQ(Steps(requests, before), c.hits) << "hits";
        before = requests.size();
    }
}

TEST_F(XpDriverTest, AssociationWritesUsesOrRefusesThePreferredNetwork) {
    MakeDriver();
    ASSERT_EQ(m_wifi->Config(false), 0);

    // A secured network without a key or a preferred network: nothing changes.
    bool written = false;
    EXPECT_EQ(Associate("HomeNet", ENC_TYPE_AES, "", 1000, &written), CS_SSID_OR_KEY_INVALID);
    EXPECT_FALSE(written);
    EXPECT_TRUE(Preferred().empty());

    // The wrong key is written, the service never joins: five polls, then 55.
    EXPECT_EQ(Associate("HomeNet", ENC_TYPE_AES, "wrong horse", 1000, &written), CS_ASSOCIATION_TIMEOUT);
    EXPECT_TRUE(written);
    // An existing preferred network and a key: the key is written again.
    written = false;
    EXPECT_EQ(Associate("HomeNet", ENC_TYPE_AES, "correct horse", 10000, &written), CS_SUCCESS);
    EXPECT_TRUE(written);
    EXPECT_EQ(CurrentSsid(), "HomeNet");
    // An existing preferred network without a key connects with what it holds.
    written = false;
    EXPECT_EQ(Associate("HomeNet", ENC_TYPE_AES, "", 10000, &written), CS_SUCCESS);
    EXPECT_FALSE(written);

    // An open network's existing preferred entry is used as it is; a stored
    // entry of another encryption is replaced.
    SetPreferred({PreferredEntry("CoffeeShop", 1), PreferredEntry("OldNet", 6)}, 0);
    written = true;
    EXPECT_EQ(Associate("CoffeeShop", ENC_TYPE_NONE, "", 10000, &written), CS_SUCCESS);
    EXPECT_TRUE(written);  // as the caller set it
    written = false;
    EXPECT_EQ(Associate("OldNet", ENC_TYPE_WEP, "0102030405060708090a0b0c0d", 10000, &written), CS_SUCCESS);
    EXPECT_TRUE(written);
    EXPECT_EQ(CurrentSsid(), "OldNet");
    auto list = Preferred();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(SsidOf(list[0]), "OldNet");
    EXPECT_EQ(list[0].Privacy, 0u);

    // Below one poll the wait ends at once.
    EXPECT_EQ(Associate("CoffeeShop", ENC_TYPE_NONE, "", 150, &written), CS_ASSOCIATION_TIMEOUT);
}

TEST_F(XpDriverTest, ProfileWhose8021xCannotBeTurnedOffIsRemovedAgain) {
    MakeDriver();
    ASSERT_EQ(m_wifi->Config(false), 0);
    InjectFault("WZCEapolGetInterfaceParams", 1722);
    bool written = true;
    EXPECT_EQ(Associate("OldNet", ENC_TYPE_WEP, "0102030405060708090a0b0c0d", 10000, &written), CS_WZC_8021X_FAILED);
    EXPECT_FALSE(written);
    EXPECT_TRUE(Preferred().empty());
}

TEST_F(XpDriverTest, CancelEndsTheAssociationWaitAndDisconnectWhileNotAssociatedIsDone) {
    MakeDriver();
    ASSERT_EQ(m_wifi->Config(false), 0);
    EXPECT_EQ(m_wifi->ApDisconnect(5000), CS_SUCCESS);
    // The association clears an earlier cancel before it connects, so the
    // cancel is repeated until the wait has ended.
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            m_wifi->CancelF1();
        }
    });
    bool written = false;
    EXPECT_EQ(Associate("HomeNet", ENC_TYPE_AES, "wrong horse", 600000, &written), CS_CANCELLED);
    done = true;
    canceller.join();
}

TEST_F(XpDriverTest, ScanReportsWhatTheDriverSeesWithTheServiceValuesOfItsSsid) {
    sim::Update([](sim::Model& m) {
        sim::AccessPoint twin = m.accessPoints[1];
        twin.bssid = {2, 0, 0, 0, 2, 2};
        twin.rssi = -90;
        m.accessPoints.push_back(twin);
        return true;
    });
    MakeDriver();
    std::vector<SWiFiApInfo> found(1);
    unsigned count = 7;
    EXPECT_EQ(m_wifi->Scan(static_cast<EScanType>(2), found, count), CS_GENERAL_FAILURE);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(m_wifi->Config(false), 0);
    EXPECT_EQ(m_wifi->Scan(SCAN_TYPE_START, found, count), CS_SUCCESS);
    found.clear();
    ASSERT_EQ(m_wifi->Scan(SCAN_TYPE_COLLECT, found, count), CS_SUCCESS);
    ASSERT_EQ(count, 4u);
    std::vector<std::string> macs;
    for (const SWiFiApInfo& r : found) {
        macs.push_back(
            sim::MacText({r.m_bssid[0], r.m_bssid[1], r.m_bssid[2], r.m_bssid[3], r.m_bssid[4], r.m_bssid[5]}));
        if (Name(r.m_ssid) == "HomeNet") {
            // The record is packed: its fields are read into locals first.
            const int32_t rssi = r.m_rssi, auth = r.m_authMode;
            const EEncType enc = r.m_encType;
            EXPECT_EQ(rssi, -90);  // both carry the service's last entry of the SSID
            EXPECT_EQ(enc, ENC_TYPE_AES);
            EXPECT_EQ(auth, AUTH_MODE_RSNA_PSK);
        }
    }
    EXPECT_EQ(macs, (std::vector<std::string>{"02:00:00:00:01:01", "02:00:00:00:02:01", "02:00:00:00:04:01",
                                              "02:00:00:00:02:02"}));
}

TEST_F(XpDriverTest, PreferredNetworksSwitchToManualAndBack) {
    SetPreferred({PreferredEntry("Auto1", 1), PreferredEntry("Manual", 1, WZC_NET_MANUAL), PreferredEntry("Auto2", 6)},
                 0);
    MakeDriver();
    ASSERT_EQ(m_wifi->Config(false), 0);
    auto manual = [] {
        std::vector<bool> modes;
        for (auto& c : Preferred()) modes.push_back(c.dwCtlFlags & WZC_NET_MANUAL);
        return modes;
    };
    ASSERT_EQ(m_wifi->SetAllProfilesToManual(), 0);
    EXPECT_EQ(manual(), (std::vector<bool>{true, true, true}));
    // Nothing is automatic now: the remembered list is passed again unchanged.
    ASSERT_EQ(m_wifi->SetAllProfilesToManual(), 0);
    EXPECT_EQ(manual(), (std::vector<bool>{true, true, true}));

    // A remembered network that is gone is skipped.
    SetPreferred({PreferredEntry("Auto2", 6, WZC_NET_MANUAL), PreferredEntry("Manual", 1, WZC_NET_MANUAL)}, 0);
    ASSERT_EQ(m_wifi->SetAllProfilesToOriginalMode(), 0);
    EXPECT_EQ(manual(), (std::vector<bool>{false, true}));

    std::vector<SProfileName> profiles;
    EXPECT_EQ(m_wifi->GetProfilesNames(profiles), 2u);
    EXPECT_EQ(m_wifi->DeleteProfile(Ssid("Auto2")), 0);
    EXPECT_EQ(Preferred().size(), 1u);
    EXPECT_EQ(m_wifi->CreateProfile(Ssid("CoffeeShop"), ENC_TYPE_NONE, Key(""), static_cast<EAuthMode>(0),
                                    ROUTER_TYPE_INFRASTRUCTURE),
              0);
    EXPECT_EQ(SsidOf(Preferred()[0]), "CoffeeShop");
}

TEST_F(XpDriverTest, ServicesStartAndTheirChecksFollowTheService) {
    ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(u"WZCSVC", 1));
    MakeDriver();
    EXPECT_FALSE(m_wifi->IsWifiServiceOk());
    EXPECT_EQ(m_wifi->StartWifiServices(false), CS_SUCCESS);
    EXPECT_TRUE(m_wifi->IsWifiServiceOk());
    EXPECT_FALSE(m_wifi->RepairWifiManager());  // no adapter selected yet
    ASSERT_EQ(m_wifi->Config(false), 0);
    EXPECT_TRUE(m_wifi->RepairWifiManager());
    // Both running: nothing to start and no hit.
    EXPECT_EQ(m_wifi->StartWifiServices(false), CS_SUCCESS);
    EXPECT_TRUE(m_web.WaitForRequests(1, 300).empty());
}

TEST_F(XpDriverTest, CellularModemIsTheSlowWorkingAdapterThatIsNotWireless) {
    struct Case {
        const char* kind;
        uint64_t speed;
        bool enabled;
        bool chosen;
    } cases[] = {
        {"cellular", 3600000, true, true},
        {"wifi", 5500000, true, false},  // the service lists it
        {"wired", 100000000, true, false},
        {"cellular", 3600000, false, false},  // not operational
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.speed));
        sim::Update([&](sim::Model& m) {
            m.adapters.resize(1);
            m.adapters[0].kind = c.kind;
            m.adapters[0].speed = c.speed;
            m.adapters[0].enabled = c.enabled;
            return true;
        });
        CCellularInterface cellular;
        EXPECT_EQ(cellular.Config(false), c.chosen ? 0 : 1);
        EXPECT_EQ(cellular.GetAdapterName() && cellular.GetAdapterName()[0] != 0, c.chosen);
        if (!c.chosen) continue;
        EXPECT_EQ(std::string(cellular.GetAdapterName()), kXpWifi);
        // Once found it stays, even when the modem goes.
        sim::Update([](sim::Model& m) {
            m.adapters.clear();
            return true;
        });
        EXPECT_EQ(cellular.Config(false), 0);
    }
}

}  // namespace

namespace {

TEST_F(XpDriverTest, NameOf31BytesIsReportedWithoutAStaleLastByte) {
    const std::string name31 = "ThirtyOneBytesLongNetworkName01";
    sim::Update([&](sim::Model& m) {
        sim::AccessPoint ap = m.accessPoints[0];
        ap.ssid = name31;
        ap.bssid = {2, 0, 0, 0, 6, 1};
        m.accessPoints.push_back(ap);
        return true;
    });
    MakeDriver();
    ASSERT_EQ(m_wifi->Config(false), 0);
    bool written = false;
    ASSERT_EQ(Associate(name31, ENC_TYPE_NONE, "", 10000, &written), CS_SUCCESS);
    BYTE name[32];
    std::memset(name, 0xAA, sizeof name);
    ASSERT_EQ(m_wifi->GetSSID(name), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 32), name31 + std::string(1, '\0'));
}

}  // namespace
