// The Wireless Zero Configuration client over the simulated service: both
// interface-record layouts, the preferred list's edits, key conversion, the
// visible networks, association marks, the 802.1X switch, an incomplete
// library and the timers reset at destruction.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CWZCClient.h"
#include "ECStatus.h"
#include "XpMachine.h"
#include "platform/MachineModel.h"
#include "platform/Services.h"

namespace {

using namespace zuvo::test;
using namespace NStatusDefs;
namespace sim = zuvo::sim;

const WCHAR* Guid() { return kXpWifiWide.c_str(); }

SWiFiApInfo RequestFor(const std::string& ssid, EEncType enc, EAuthMode auth) {
    SWiFiApInfo r;
    std::memcpy(r.m_ssid, ssid.data(), ssid.size());
    r.m_encType = enc;
    r.m_authMode = auth;
    r.m_routerType = ROUTER_TYPE_INFRASTRUCTURE;
    return r;
}

std::string Current(CWZCClient& client, WORD* status = nullptr) {
    BYTE ssid[32];
    std::memset(ssid, 0x5A, sizeof ssid);
    WORD s = client.GetCurrentSsid(Guid(), ssid);
    if (status) *status = s;
    return std::string(reinterpret_cast<char*>(ssid), CSsid::Size(reinterpret_cast<const char*>(ssid)));
}

// Every list operation under both record layouts of the service.
class WZCClientLayoutTest : public MachineRootTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        LoadXpMachine(m_root.Path());
        SetWzcVersion(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(BothLayouts, WZCClientLayoutTest, ::testing::Values("5.1.2600.2180", "5.1.0.2600"));

TEST_P(WZCClientLayoutTest, LayoutFollowsTheLibraryBuild) {
    CWZCClient client;
    ASSERT_TRUE(client.IsLoaded());
    EXPECT_EQ(client.IsNewLayout(), std::string(GetParam()) == "5.1.2600.2180");
}

TEST_P(WZCClientLayoutTest, WritingANewProfileGrowsTheListAtItsFrontAndTurns8021xOff) {
    SetPreferred({PreferredEntry("A", 1), PreferredEntry("B", 1), PreferredEntry("C", 6)}, 1);
    CWZCClient client;
    ASSERT_EQ(
        client.WriteProfile(Guid(), RequestFor("OldNet", ENC_TYPE_WEP, AUTH_MODE_OPEN), "0102030405060708090a0b0c0d"),
        CS_SUCCESS);
    uint32_t index = 0;
    auto list = Preferred(&index);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(index, 2u);
    std::vector<std::string> names;
    for (auto& c : list) names.push_back(SsidOf(c));
    EXPECT_EQ(names, (std::vector<std::string>{"OldNet", "A", "B", "C"}));
    EXPECT_EQ(list[0].Length, sizeof(WZC_WLAN_CONFIG));
    EXPECT_EQ(list[0].Privacy, 0u);
    EXPECT_EQ(list[0].KeyLength, 13u);
    EXPECT_EQ(list[0].dwCtlFlags & (WZC_NET_KEY_PRESENT | WZC_NET_KEY_HEX | WZC_NET_MANUAL),
              WZC_NET_KEY_PRESENT | WZC_NET_KEY_HEX | WZC_NET_MANUAL);
    EXPECT_EQ(sim::Load().wzc.interfaces[0].eapolFlags.at("OldNet") & EAPOL_ENABLED, 0u);

    // A pre-shared-key network leaves 802.1X alone; rewriting an existing
    // network keeps the list's size.
    ASSERT_EQ(client.WriteProfile(Guid(), RequestFor("HomeNet", ENC_TYPE_AES, AUTH_MODE_RSNA_PSK), "correct horse"),
              CS_SUCCESS);
    EXPECT_EQ(sim::Load().wzc.interfaces[0].eapolFlags.count("HomeNet"), 0u);
    ASSERT_EQ(client.WriteProfile(Guid(), RequestFor("HomeNet", ENC_TYPE_AES, AUTH_MODE_RSNA_PSK), "other phrase"),
              CS_SUCCESS);
    EXPECT_EQ(Preferred().size(), 5u);

    EXPECT_EQ(client.CheckProfile(Guid(), "HomeNet", ENC_TYPE_AES), CS_SUCCESS);
    EXPECT_EQ(client.CheckProfile(Guid(), "HomeNet", ENC_TYPE_TKIP), CS_PROFILE_CIPHER_MISMATCH);
    EXPECT_EQ(client.CheckProfile(Guid(), "Nowhere", ENC_TYPE_AES), CS_GENERAL_FAILURE);
}

TEST_P(WZCClientLayoutTest, DeletingRemovesEveryEntryOfTheSsid) {
    SetPreferred({PreferredEntry("Twice", 1), PreferredEntry("Keep", 1), PreferredEntry("Twice", 6)}, 2);
    CWZCClient client;
    ASSERT_EQ(client.DeleteProfile(Guid(), "Twice"), CS_SUCCESS);
    uint32_t index = 9;
    auto list = Preferred(&index);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(SsidOf(list[0]), "Keep");
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(client.DeleteProfile(Guid(), "Absent"), CS_SUCCESS);
}

TEST_P(WZCClientLayoutTest, ConnectJoinsTheNetworkAndDisconnectLeavesIt) {
    CWZCClient client;
    WORD status = 0;
    EXPECT_EQ(Current(client, &status), "");
    EXPECT_EQ(status, CS_NOT_ASSOCIATED);
    EXPECT_EQ(client.Disconnect(Guid()), CS_NOT_ASSOCIATED);
    EXPECT_EQ(client.Connect(Guid(), "HomeNet"), CS_GENERAL_FAILURE);  // no preferred network yet

    ASSERT_EQ(client.WriteProfile(Guid(), RequestFor("HomeNet", ENC_TYPE_AES, AUTH_MODE_RSNA_PSK), "correct horse"),
              CS_SUCCESS);
    ASSERT_EQ(client.Connect(Guid(), "HomeNet"), CS_SUCCESS);
    EXPECT_EQ(Current(client, &status), "HomeNet");
    EXPECT_EQ(status, CS_SUCCESS);

    ASSERT_EQ(client.WriteProfile(Guid(), RequestFor("CoffeeShop", ENC_TYPE_NONE, AUTH_MODE_OPEN), ""), CS_SUCCESS);
    ASSERT_EQ(client.Connect(Guid(), "CoffeeShop"), CS_SUCCESS);
    EXPECT_EQ(Current(client), "CoffeeShop");
    uint32_t index = 0;
    auto list = Preferred(&index);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(SsidOf(list[index]), "CoffeeShop");

    ASSERT_EQ(client.Disconnect(Guid()), CS_SUCCESS);
    EXPECT_EQ(Current(client, &status), "");
    EXPECT_EQ(status, CS_NOT_ASSOCIATED);
}

TEST_P(WZCClientLayoutTest, ProfilesListWithTheirModesAndModesAreSetByName) {
    SetPreferred({PreferredEntry("Auto", 6), PreferredEntry("Manual", 0, WZC_NET_MANUAL), PreferredEntry("Auto", 1)},
                 0);
    CWZCClient client;
    std::vector<SProfileName> profiles;
    ASSERT_EQ(client.ListProfiles(Guid(), profiles), CS_SUCCESS);
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(std::string(profiles[1].m_ssid), "Manual");
    const uint32_t ssidLength = profiles[1].m_ssidLength, nameLength = profiles[1].m_nameLength;
    EXPECT_EQ(ssidLength, 6u);
    EXPECT_EQ(nameLength, 6u);
    // The record is packed: its wide name is copied out rather than read in place.
    WCHAR name[33];
    std::memcpy(name, reinterpret_cast<const char*>(&profiles[1]) + offsetof(SProfileName, m_name), sizeof name);
    EXPECT_EQ(std::u16string(name), u"Manual");
    const bool manual1 = profiles[1].m_manual, manual0 = profiles[0].m_manual;
    const EEncType enc1 = profiles[1].m_encType, enc0 = profiles[0].m_encType;
    EXPECT_TRUE(manual1);
    EXPECT_EQ(enc1, ENC_TYPE_WEP);
    EXPECT_FALSE(manual0);
    EXPECT_EQ(enc0, ENC_TYPE_AES);

    // One element per entry: the first "Auto" takes the only request for it.
    profiles[0].m_manual = true;
    profiles[1].m_manual = false;
    ASSERT_EQ(client.SetProfilesModes(Guid(), {profiles[0], profiles[1]}), CS_SUCCESS);
    auto list = Preferred();
    EXPECT_TRUE(list[0].dwCtlFlags & WZC_NET_MANUAL);
    EXPECT_FALSE(list[1].dwCtlFlags & WZC_NET_MANUAL);
    EXPECT_FALSE(list[2].dwCtlFlags & WZC_NET_MANUAL);
}

class WZCClientTest : public MachineRootTest {
protected:
    void SetUp() override { LoadXpMachine(m_root.Path()); }
};

TEST_F(WZCClientTest, KeysConvertByPrivacyAndOversizedKeysAreRefused) {
    CWZCClient client;
    WZC_WLAN_CONFIG phrase = PreferredEntry("HomeNet", 6);
    ASSERT_TRUE(client.SetKey(phrase, std::string(63, 'p')));  // through the library's pass-phrase function
    std::string hex64;
    for (int i = 0; i < 32; ++i) hex64 += "a" + std::to_string(i % 10);
    struct Case {
        ULONG privacy;
        std::string key;
        bool accepted;
        ULONG length;
        DWORD flags;  // key present and hexadecimal
        std::string firstBytes;
    } cases[] = {
        {0, "0102030405060708090a0b0c0d", true, 13, WZC_NET_KEY_PRESENT | WZC_NET_KEY_HEX, "\x01\x02\x03"},
        {0, "abcdefghijklm", true, 13, WZC_NET_KEY_PRESENT, "abc"},
        {0, "0x0G05", true, 6, WZC_NET_KEY_PRESENT, "0x0"},  // not one of the hexadecimal lengths: its bytes
        {0, "zz0102030405060708090a0b0c", true, 13, WZC_NET_KEY_PRESENT | WZC_NET_KEY_HEX, std::string("\x00\x01", 2)},
        {6, hex64, true, 32, WZC_NET_KEY_PRESENT | WZC_NET_KEY_HEX, "\xa0\xa1\xa2"},
        {4, "", true, 0, WZC_NET_KEY_HEX, ""},       // only the key-present flag is cleared
        {0, std::string(33, 'k'), false, 0, 0, ""},  // a WEP key longer than the key material
        {6, std::string(100, 'f'), false, 0, 0, ""},
        {6, "short", false, 0, 0, ""},  // not a pass phrase the service accepts
    };
    for (const Case& c : cases) {
        WZC_WLAN_CONFIG config = PreferredEntry("Net", c.privacy, WZC_NET_KEY_PRESENT | WZC_NET_KEY_HEX);
        config.KeyIndex = 3;
        config.KeyLength = 7;
        EXPECT_EQ(client.SetKey(config, c.key), c.accepted) << c.key;
        if (!c.accepted) {
            EXPECT_EQ(config.KeyLength, 7u) << c.key;  // untouched
            EXPECT_EQ(config.KeyIndex, 3u);
            continue;
        }
        EXPECT_EQ(config.KeyLength, c.length) << c.key;
        EXPECT_EQ(config.KeyIndex, 0u);
        EXPECT_EQ(config.dwCtlFlags, c.flags | WZC_NET_MANUAL) << c.key;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(config.KeyMaterial), c.firstBytes.size()), c.firstBytes) << c.key;
    }
    // A 64-digit key needs no pass-phrase conversion: it works with that function failing.
    InjectFault("WZCPassword2Key", 87, 5);
    WZC_WLAN_CONFIG hexKey = PreferredEntry("Net", 6);
    EXPECT_TRUE(client.SetKey(hexKey, hex64));
    EXPECT_FALSE(client.SetKey(hexKey, std::string(63, 'p')));
}

TEST_F(WZCClientTest, VisibleNetworksCarryTheServiceValuesWithTheSignalCorrected) {
    sim::Update([](sim::Model& m) {
        m.accessPoints[0].rssi = 40;
        m.accessPoints[1].rssi = -70;
        m.accessPoints[2].rssi = -150;
        sim::AccessPoint twin = m.accessPoints[1];
        twin.bssid = {2, 0, 0, 0, 2, 2};
        twin.rssi = -80;
        m.accessPoints.push_back(twin);
        sim::AccessPoint far = m.accessPoints[0];
        far.ssid = "Far";
        far.bssid = {2, 0, 0, 0, 5, 1};
        far.rssi = -70;
        m.accessPoints.push_back(far);
        return true;
    });
    CWZCClient client;
    std::map<CSsid, SWiFiApInfo> seen;
    ASSERT_EQ(client.ReadVisibleNetworks(Guid(), seen), CS_SUCCESS);
    ASSERT_EQ(seen.size(), 4u);
    struct Want {
        const char* ssid;
        int32_t rssi;
        EEncType enc;
        int32_t auth;
    } want[] = {{"CoffeeShop", -60, ENC_TYPE_NONE, 0},
                {"HomeNet", -80, ENC_TYPE_AES, 7},
                {"OldNet", -50, ENC_TYPE_WEP, 0},
                {"Far", -70, ENC_TYPE_NONE, 0}};
    for (const Want& w : want) {
        CSsid key;
        key.FromStdString(w.ssid);
        ASSERT_TRUE(seen.count(key)) << w.ssid;
        // The record is packed: its fields are read into locals, not bound by reference.
        const SWiFiApInfo info = seen[key];
        const int32_t rssi = info.m_rssi, auth = info.m_authMode;
        const EEncType enc = info.m_encType;
        const ERouterType router = info.m_routerType;
        EXPECT_EQ(rssi, w.rssi) << w.ssid;  // HomeNet: the later of its two entries
        EXPECT_EQ(enc, w.enc) << w.ssid;
        EXPECT_EQ(auth, w.auth) << w.ssid;
        EXPECT_EQ(router, ROUTER_TYPE_INFRASTRUCTURE);
    }
    EXPECT_EQ(client.RequestScan(Guid()), CS_SUCCESS);
}

TEST_F(WZCClientTest, EntriesWhoseSsidLengthDoesNotFitAreSkipped) {
    WZC_WLAN_CONFIG bad = PreferredEntry("Oversized", 1);
    bad.Ssid.SsidLength = 40;
    SetPreferred({bad, PreferredEntry("Fine", 1)}, 0);
    CWZCClient client;
    std::vector<SProfileName> profiles;
    ASSERT_EQ(client.ListProfiles(Guid(), profiles), CS_SUCCESS);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(std::string(profiles[0].m_ssid), "Fine");
}

TEST_F(WZCClientTest, ManagementFlagIsReadAndRestored) {
    sim::Update([](sim::Model& m) {
        m.wzc.interfaces.push_back({});
        m.wzc.interfaces.back().iface = kXpWifi;
        m.wzc.interfaces.back().managed = false;
        return true;
    });
    CWZCClient client;
    EXPECT_FALSE(client.IsManaged(Guid()));
    EXPECT_EQ(client.MakeManaged(Guid()), CS_SUCCESS);
    EXPECT_TRUE(client.IsManaged(Guid()));

    InjectFault("WZCQueryInterface", 1722);
    EXPECT_FALSE(client.IsManaged(Guid()));
    InjectFault("WZCRefreshInterface", 1722);
    EXPECT_EQ(client.RequestScan(Guid()), CS_WZC_REFRESH_FAILED);
    InjectFault("WZCSetInterface", 5);
    EXPECT_EQ(client.MakeManaged(Guid()), CS_WZC_QUERY_FAILED);
}

TEST_F(WZCClientTest, ClientWithoutAllEntryPointsAnswersOneAndNeverCallsTheService) {
    InjectFault("wzcsapi.dll!WZCEapolSetInterfaceParams", 1);
    InjectFault("WZCQueryInterface", 31, 10);
    InjectFault("WZCSetContext", 31, 10);
    {
        CWZCClient client;
        EXPECT_FALSE(client.IsLoaded());
        std::vector<SProfileName> profiles;
        std::map<CSsid, SWiFiApInfo> seen;
        std::vector<SAdaptorInfo> adapters;
        BYTE ssid[32] = {1};
        WORD statuses[] = {client.RequestScan(Guid()),
                           client.ReadVisibleNetworks(Guid(), seen),
                           client.GetCurrentSsid(Guid(), ssid),
                           client.Disconnect(Guid()),
                           client.Connect(Guid(), "HomeNet"),
                           client.ListProfiles(Guid(), profiles),
                           client.SetProfilesModes(Guid(), profiles),
                           client.CheckProfile(Guid(), "HomeNet", ENC_TYPE_AES),
                           client.DeleteProfile(Guid(), "HomeNet"),
                           client.WriteProfile(Guid(), RequestFor("HomeNet", ENC_TYPE_AES, AUTH_MODE_RSNA_PSK), "k"),
                           client.MakeManaged(Guid())};
        for (WORD s : statuses) EXPECT_EQ(s, CS_GENERAL_FAILURE);
        EXPECT_FALSE(client.IsManaged(Guid()));
        EXPECT_EQ(ssid[0], 0);
        CWZCClient::EnumInterfaces(&client, adapters);
        CWZCClient::EnumInterfaces(nullptr, adapters);
        EXPECT_TRUE(adapters.empty());
    }
    auto faults = sim::Load().faults;
    ASSERT_EQ(faults.size(), 2u);
    for (auto& f : faults) EXPECT_EQ(f.remaining, 10u) << f.call;  // never called, not even at destruction
}

TEST_F(WZCClientTest, DestructionResetsTheServiceTimersAndEnumerationListsInterfaces) {
    sim::Update([](sim::Model& m) {
        m.wzc.timers = {1, 2, 3, 4, 5};
        return true;
    });
    {
        CWZCClient client;
        std::vector<SAdaptorInfo> adapters(1);  // not emptied first
        CWZCClient::EnumInterfaces(&client, adapters);
        ASSERT_EQ(adapters.size(), 2u);
        EXPECT_EQ(std::string(adapters[1].m_name), kXpWifi);
        EXPECT_EQ(std::u16string(adapters[1].m_wideName), kXpWifiWide);
        EXPECT_EQ(adapters[1].m_description[0], 0);
    }
    EXPECT_EQ(sim::Load().wzc.timers, (std::vector<uint32_t>{3000, 60000, 2000, 60000, 5000}));
}

TEST_F(WZCClientTest, StoppedServiceFailsTheCalls) {
    ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(u"WZCSVC", 1));
    CWZCClient client;
    std::vector<SProfileName> profiles;
    EXPECT_EQ(client.ListProfiles(Guid(), profiles), CS_WZC_QUERY_FAILED);
    std::vector<SAdaptorInfo> adapters;
    CWZCClient::EnumInterfaces(&client, adapters);
    EXPECT_TRUE(adapters.empty());
}

}  // namespace
