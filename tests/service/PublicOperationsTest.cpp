// The public operations of the engine core on a running engine, called as
// the service's COM object calls them, with a public and an internal client
// registered: connection requests, the settings, the queries and their
// refusals of bad input.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CAPDatabase.h"
#include "CClientSessions.h"
#include "CEncKey.h"
#include "CMacAddr.h"
#include "CMachineProperty.h"
#include "ClientEvents.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "NRegEntries.h"
#include "NucleusEngine.h"
#include "SAPInfo.h"
#include "ServiceScenario.h"
#include "TraceWatch.h"

namespace public_operations_test {

namespace ze = zuvo::zuvoeng;
namespace sc = service_scenario;
using zuvo::test::TraceKey;

std::string Profile(const std::string& name) {
    return sc::StoredProfile(
        name,
        R"(<security><authEncryption><authentication>WPA2PSK</authentication><encryption>AES</encryption><useOneX>false</useOneX></authEncryption><sharedKey><keyType>passPhrase</keyType><protected>false</protected><keyMaterial>far-away-key</keyMaterial></sharedKey></security>)");
}

// Two access points of one name, the lower MAC address the weaker; a WPA2
// network without a profile whose BSSID ends in 0x50; two stored profiles
// of networks out of range.
std::string OperationsMachine() {
    return R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Twin", "bssid": "02:00:00:00:0a:01", "rssi": -75, "auth": "open", "cipher": "none", "world": "internet"},
    {"ssid": "Twin", "bssid": "02:00:00:00:0a:02", "rssi": -40, "auth": "open", "cipher": "none", "world": "internet"},
    {"ssid": "Locked", "bssid": "02:00:00:00:0c:50", "rssi": -50, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "locked-key-1", "world": "internet"}
  ],
  "profiles": [)" +
           Profile("Faraway") + ", " + Profile("Attic") + R"(],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
}

ze::CSsid SsidIn(const std::string& key, const std::string& name, const std::u16string& encKey = u"") {
    ze::CSsid in;
    in.SetIntKey(key);
    in.SetSsid(name);
    in.SetEncKey(encKey);
    return in;
}

ze::CBssid BssidIn(const std::string& key, const std::string& bssid) {
    ze::CBssid in;
    in.SetIntKey(key);
    in.SetBssid(bssid);
    return in;
}

std::vector<std::string> Bssids(const ze::CApInfoVec& list) {
    std::vector<std::string> out;
    for (const auto& ap : list.GetApInfoVec()) out.push_back(ap.GetBssid());
    return out;
}

ze::ECONNECTION_MODE Mode(const std::string& key) {
    ze::CConnectionMode mode;
    EXPECT_TRUE(sc::Core().GetConnectionMode(sc::Key(key), &mode));
    return mode.GetConnectionMode();
}

TEST(PublicOperations, RequestsQueriesAndRefusalsOnARunningEngine) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(OperationsMachine());
    // Idle from the start: nothing is joined until a client asks.
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    ASSERT_EQ(engine.Start() & 0xFFFF, 0u);
    ze::CZuvoEngInt& core = sc::Core();
    const std::string pub = sc::OpenSession("sdk-client", false);
    const std::string own = sc::OpenInternalSession();
    ASSERT_TRUE(sc::Register(pub));
    ASSERT_TRUE(sc::Register(own));
    zuvo::test::ClientEvents publicClient(pub, false, zuvo::test::ClientEvents::Registration::EngineSide);
    zuvo::test::ClientEvents internalClient(own, true, zuvo::test::ClientEvents::Registration::EngineSide);
    ASSERT_TRUE(publicClient.Registered());
    ASSERT_TRUE(internalClient.Registered());

    // Nothing connects yet: no roaming access point.
    {
        ze::CConnectionStatus roam;
        EXPECT_FALSE(core.GetRoamAP(sc::Key(pub), &roam));
        EXPECT_EQ(roam.GetErrorCode(), ze::ERROR_CODE_NONE);
        EXPECT_FALSE(roam.IsExistApInfo());
    }

    // Every access point, in MAC order; an unknown type lists none.
    ze::CApType every;
    every.SetIntKey(pub);
    every.SetApType(ze::AP_TYPE_NONE);
    ASSERT_TRUE(zuvo::test::Eventually([&] {
        ze::CApInfoVec seen;
        return core.GetSeenApList(every, &seen) && seen.GetApInfoVec().size() == 3;
    }));
    {
        ze::CApInfoVec seen;
        ASSERT_TRUE(core.GetSeenApList(every, &seen));
        EXPECT_EQ(Bssids(seen), (std::vector<std::string>{"020000000a01", "020000000a02", "020000000c50"}));
        ze::CApType unknown = every;
        unknown.SetApType(static_cast<ze::EAP_TYPE>(3));
        ze::CApInfoVec none;
        EXPECT_TRUE(core.GetSeenApList(unknown, &none));
        EXPECT_TRUE(none.IsExistApInfoVec());
        EXPECT_TRUE(none.GetApInfoVec().empty());
    }

    // The profiles, in the knowledge base's order; out of range: the name only.
    {
        std::vector<SPreferedName> names;
        CAPDatabase::GetInstance().GetPreferedApList(&names);
        ASSERT_EQ(names.size(), 2u);
        ze::CApInfoVec preferred;
        ASSERT_TRUE(core.GetPreferredApList(sc::Key(pub), &preferred));
        ASSERT_EQ(preferred.GetApInfoVec().size(), 2u);
        for (size_t i = 0; i < names.size(); ++i) {
            const ze::CApInfo& ap = preferred.GetApInfoVec()[i];
            std::string name;
            for (const WCHAR* c = names[i].name.c_str(); *c; ++c) name += static_cast<char>(*c);
            EXPECT_EQ(ap.GetSsid(), name);
            EXPECT_EQ(ap.GetBssid(), "000000000000");
            EXPECT_FALSE(ap.IsExistEncType());
            EXPECT_FALSE(ap.IsExistApType());
        }
    }

    // Bad input: each refused by the operation (false, ERROR_CODE_NONE) with its trace.
    struct Refusal {
        const char* what;
        std::function<bool(ze::CErrorCode*, ze::CApInfo*)> call;
        TraceKey trace;
    };
    const std::string name33(33, 'n');
    const std::string name32(32, 'n');
    const std::vector<Refusal> refusals = {
        {"a name of 33 bytes",
         [&](ze::CErrorCode* e, ze::CApInfo*) { return core.ConnectBySsid(SsidIn(pub, name33), e); },
         TraceKey{0, 219, 809, std::vector<std::string>{name33, "32"}}},
        {"a name of 32 bytes that nothing has",
         [&](ze::CErrorCode*, ze::CApInfo* a) { return core.GetApInfoBySsid(SsidIn(pub, name32), a); },
         TraceKey{0, 219, 814, std::nullopt}},
        {"a BSSID with colons",
         [&](ze::CErrorCode* e, ze::CApInfo*) { return core.ConnectByBssid(BssidIn(pub, "02:00:00:00:0a:01"), e); },
         TraceKey{0, 219, 813, std::vector<std::string>{"02:00:00:00:0a:01", "12"}}},
        {"an unknown name",
         [&](ze::CErrorCode* e, ze::CApInfo*) { return core.ConnectBySsid(SsidIn(pub, "Nowhere"), e); },
         TraceKey{0, 219, 810, std::vector<std::string>{"Nowhere"}}},
        {"a secured network without profile and no key",
         [&](ze::CErrorCode* e, ze::CApInfo*) { return core.ConnectBySsid(SsidIn(pub, "Locked"), e); },
         TraceKey{0, 219, 811, std::nullopt}},
    };
    for (const Refusal& r : refusals) {
        ze::CErrorCode error;
        ze::CApInfo ap;
        EXPECT_FALSE(r.call(&error, &ap)) << r.what;
        EXPECT_EQ(error.IsExistErrorCode() ? error.GetErrorCode() : ap.GetErrorCode(), ze::ERROR_CODE_NONE) << r.what;
        EXPECT_TRUE(engine.Traces().WaitFor(r.trace, 5000)) << r.what;
    }
    // A BSSID digit that is not hexadecimal reads as 0.
    {
        ze::CApInfo ap;
        ASSERT_TRUE(core.GetApInfoByBssid(BssidIn(pub, "020000000c5Z"), &ap));
        EXPECT_EQ(ap.GetBssid(), "020000000c50");
        EXPECT_EQ(ap.GetSsid(), "Locked");
        EXPECT_EQ(ap.GetEncType(), ze::ENC_TYPE_WPA2);
        EXPECT_FALSE(ap.GetIsPrefered());
    }
    // Of two access points of one name, the lower MAC address.
    {
        ze::CApInfo ap;
        ASSERT_TRUE(core.GetApInfoBySsid(SsidIn(pub, "Twin"), &ap));
        EXPECT_EQ(ap.GetBssid(), "020000000a01");
        EXPECT_EQ(ap.GetEncType(), ze::ENC_TYPE_NONE);
    }

    // With its key the secured network is joined; while the attempt runs it
    // is the roaming access point, associated and then (through the slow
    // lease) obtaining its address, which the interface calls "IP". A
    // loaded machine may show either one first.
    ASSERT_TRUE(sc::Machine({"ap-dhcp", "02:00:00:00:0c:50", "20000"}));
    {
        ze::CErrorCode error;
        ASSERT_TRUE(core.ConnectBySsid(SsidIn(pub, "Locked", u"locked-key-1"), &error));
        EXPECT_EQ(error.GetErrorCode(), ze::ERROR_CODE_NONE);
    }
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{4, 40, 255, std::vector<std::string>{"020000000c50"}}));
    std::vector<std::string> roamSeen;
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        ze::CConnectionStatus roam;
        const bool answered = core.GetRoamAP(sc::Key(pub), &roam);
        const std::string seen = std::to_string(answered) + ":" + roam.GetApInfo().GetBssid() + ":" +
                                 (roam.IsExistConnectionStatus() ? std::to_string(roam.GetConnectionStatus()) : "-");
        if (roamSeen.empty() || roamSeen.back() != seen) roamSeen.push_back(seen);
        return answered && roam.GetApInfo().GetBssid() == "020000000c50" && roam.IsExistConnectionStatus() &&
               (roam.GetConnectionStatus() == ze::CONNECTION_STATUS_ASSOCIATED ||
                roam.GetConnectionStatus() == ze::CONNECTION_STATUS_IP);
    })) << ::testing::PrintToString(roamSeen);
    EXPECT_TRUE(publicClient.WaitFor(5));
    EXPECT_TRUE(internalClient.WaitFor(5));
    EXPECT_EQ(sc::JoinedBssid(), "02:00:00:00:0c:50");
    EXPECT_EQ(Mode(pub), ze::CONNECTION_MODE_MANUAL);
    // The stored key, for the product's own session only (the engine drops a
    // key typed for one manual attempt once it was used: one is stored here).
    // The typed key is dropped when the association attempt ends, which the
    // state above (set as the attempt starts) does not wait for: the key is
    // stored after the drop, or the drop would take it.
    ASSERT_TRUE(engine.Traces().WaitFor(TraceKey{3, 43, 390, std::nullopt}));
    {
        CAPInfoMapLocker locker;
        CMacAddr mac;
        mac.FromStdString("020000000c50");
        SAPInfo* locked = CAPDatabase::GetInstance().GetAPByMacAddr(mac, false);
        ASSERT_NE(locked, nullptr);
        CEncKey stored;
        stored = u"stored-key-2";
        locked->m_runtime.SetPassKey(stored);
    }
    {
        ze::CApInfo mine, theirs;
        ASSERT_TRUE(core.GetApInfoBySsid(SsidIn(own, "Locked"), &mine));
        ASSERT_TRUE(core.GetApInfoBySsid(SsidIn(pub, "Locked"), &theirs));
        EXPECT_EQ(mine.GetEncKey(), u"stored-key-2");
        EXPECT_FALSE(theirs.IsExistEncKey());
        ze::CApInfo connected, manual;
        ASSERT_TRUE(core.GetConnectedAp(sc::Key(pub), &connected));
        EXPECT_EQ(connected.GetBssid(), "020000000c50");
        EXPECT_FALSE(connected.IsExistEncKey());
        ASSERT_TRUE(core.GetManualAp(sc::Key(own), &manual));
        EXPECT_EQ(manual.GetBssid(), "020000000c50");
        EXPECT_EQ(manual.GetEncKey(), u"stored-key-2");
        // The product's session of a member (neither root nor the root's
        // owner) gets the record without its key.
        ze::CClientSessions::CallerScope member(0, 4242);
        ze::CApInfo membersView;
        ASSERT_TRUE(core.GetApInfoBySsid(SsidIn(own, "Locked"), &membersView));
        EXPECT_EQ(membersView.GetBssid(), "020000000c50");
        EXPECT_FALSE(membersView.IsExistEncKey());
    }

    // By name, the lower MAC address is asked for, though it is the weaker.
    {
        ze::CErrorCode error;
        ASSERT_TRUE(core.ConnectBySsid(SsidIn(pub, "Twin"), &error));
    }
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{4, 40, 255, std::vector<std::string>{"020000000a01"}}));
    // The machine joins the network on either of its access points.
    EXPECT_TRUE(zuvo::test::Eventually([] { return sc::JoinedBssid().rfind("02:00:00:00:0a:", 0) == 0; }));
    // The engine's connection ends after the machine's join (the address
    // follows): a command announced before would abandon it, and manual mode
    // below needs it as the current access point.
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        ze::CApInfo current;
        return core.GetConnectedAp(sc::Key(pub), &current) && current.GetBssid().rfind("020000000a", 0) == 0;
    }));

    // The modes, one command after another.
    struct ModeCase {
        const char* command;
        bool (ze::CZuvoEngInt::*operation)(const ze::CIntKey&, ze::CErrorCode*);
        ze::ECONNECTION_MODE expected;
    };
    const ModeCase modes[] = {
        {"Connect", &ze::CZuvoEngInt::Connect, ze::CONNECTION_MODE_AUTOMATIC},
        {"ActivateManualMode", &ze::CZuvoEngInt::ActivateManualMode, ze::CONNECTION_MODE_MANUAL},
        {"Disconnect", &ze::CZuvoEngInt::Disconnect, ze::CONNECTION_MODE_DISCONNECTED},
        {"SetIdleMode", &ze::CZuvoEngInt::SetIdleMode, ze::CONNECTION_MODE_IDLE},
        {"Connect", &ze::CZuvoEngInt::Connect, ze::CONNECTION_MODE_AUTOMATIC},
    };
    for (const ModeCase& m : modes) {
        ze::CErrorCode error;
        EXPECT_TRUE((core.*m.operation)(sc::Key(pub), &error)) << m.command;
        EXPECT_TRUE(zuvo::test::Eventually([&] { return Mode(pub) == m.expected; }))
            << m.command << ": mode " << Mode(pub);
    }

    // The startup mode is stored for the next start; an unknown one is ignored.
    struct StartupCase {
        std::optional<ze::ESTARTUP_MODE> set;
        ze::ESTARTUP_MODE expected;
        DWORD stored;
    };
    const StartupCase startups[] = {
        {ze::STARTUP_MODE_IDLE, ze::STARTUP_MODE_IDLE, 1},
        {ze::STARTUP_MODE_AUTOMATIC, ze::STARTUP_MODE_AUTOMATIC, 0},
        {ze::STARTUP_MODE_IDLE, ze::STARTUP_MODE_IDLE, 1},
        {static_cast<ze::ESTARTUP_MODE>(7), ze::STARTUP_MODE_IDLE, 1},
        // Without its mode: the value class's default, automatic.
        {std::nullopt, ze::STARTUP_MODE_AUTOMATIC, 0},
    };
    for (const StartupCase& s : startups) {
        ze::CStartupMode in;
        in.SetIntKey(pub);
        if (s.set) in.SetStartupMode(*s.set);
        ze::CErrorCode error;
        EXPECT_TRUE(core.SetStartupMode(in, &error));
        ze::CStartupMode out;
        ASSERT_TRUE(core.GetStartupMode(sc::Key(pub), &out));
        EXPECT_EQ(out.GetStartupMode(), s.expected);
        EXPECT_EQ(static_cast<DWORD>(CMachineProperty(u"Startup Mode", NRegEntries::APP_PROP_PATH)), s.stored);
    }
    EXPECT_EQ(Mode(pub), ze::CONNECTION_MODE_AUTOMATIC);

    // The rest of the queries and settings.
    {
        ze::CZuvoVersion version;
        ASSERT_TRUE(core.GetZuvoVersion(sc::Key(pub), &version));
        EXPECT_EQ(version.GetVersion(), 3930);
        EXPECT_EQ(version.GetVersionStr(), "3.9.3.0");
        ze::CBandwidth bandwidth;
        EXPECT_TRUE(core.GetConnectionBandwidth(sc::Key(pub), &bandwidth));
        EXPECT_TRUE(bandwidth.IsExistBandwidth());
        ze::CApLocation location;
        EXPECT_TRUE(core.GetLocation(sc::Key(pub), &location));
        EXPECT_TRUE(location.IsExistLat() && location.IsExistLong());
        ze::CState ignore;
        ignore.SetIntKey(pub);
        ignore.SetState(true);
        ze::CErrorCode error;
        EXPECT_TRUE(core.IgnoreOtherWifiManager(ignore, &error));
        EXPECT_TRUE(core.SetLogs(ignore, &error));
    }
    EXPECT_TRUE(engine.Stop());
}

// GetZuvoStatus through the machine's states, one change at a time and
// back: each field against the driver status bits the engine reads.
TEST(PublicOperations, StatusFollowsTheMachine) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"},
    {"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired",
     "description": "Simulated Gigabit Ethernet", "mac": "00:1b:21:40:50:60",
     "ip": "192.168.50.20", "mask": "255.255.255.0", "gateway": "192.168.50.1"}
  ],
  "accessPoints": [
    {"ssid": "CoffeeShop", "bssid": "02:00:00:00:01:01", "rssi": -48, "auth": "open", "cipher": "none",
     "world": "internet"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})");
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    ASSERT_EQ(engine.Start() & 0xFFFF, 0u);
    const std::string key = sc::OpenSession("status-client", false);
    auto status = [&] {
        ze::CZuvoStatus s;
        EXPECT_TRUE(sc::Core().GetZuvoStatus(sc::Key(key), &s));
        return s;
    };
    auto healthy = [](const ze::CZuvoStatus& s) {
        return s.GetAdapterEnabled() && s.GetWifiServiceStarted() && s.GetWifiServiceEnabled() &&
               s.GetDhcpServiceStarted() && !s.GetOtherWifiManager();
    };
    {
        const ze::CZuvoStatus first = status();
        // Every field present, whatever its value.
        EXPECT_TRUE(first.IsExistAdapterEnabled() && first.IsExistOtherWifiManager() &&
                    first.IsExistWifiServiceStarted() && first.IsExistLanConnected() &&
                    first.IsExistWifiServiceEnabled() && first.IsExistInternetConnected() &&
                    first.IsExistMeasuredInternet() && first.IsExistMeasuredBw() && first.IsExistDhcpServiceStarted() &&
                    first.IsExistHotspotGate() && first.IsExistPremiumUser());
        EXPECT_FALSE(first.GetPremiumUser());
    }
    // The wired adapter's address: a LAN connection.
    ASSERT_TRUE(zuvo::test::Eventually([&] { return healthy(status()) && status().GetLanConnected(); }));

    struct StateCase {
        const char* what;
        std::vector<std::string> change;
        std::vector<std::string> back;
        std::function<bool(const ze::CZuvoStatus&)> shows;
    };
    const std::vector<StateCase> states = {
        {"the Wi-Fi service stopped",
         {"stop-service", "Wlansvc"},
         {"start-service", "Wlansvc"},
         [](const ze::CZuvoStatus& s) { return !s.GetWifiServiceStarted(); }},
        {"the adapter disabled",
         {"adapter", sc::kWifiGuid, "disable"},
         {"adapter", sc::kWifiGuid, "enable"},
         [](const ze::CZuvoStatus& s) { return !s.GetAdapterEnabled(); }},
        {"the DHCP client stopped",
         {"stop-service", "Dhcp"},
         {"start-service", "Dhcp"},
         [](const ze::CZuvoStatus& s) { return !s.GetDhcpServiceStarted(); }},
    };
    for (const StateCase& s : states) {
        ASSERT_TRUE(sc::Machine(s.change)) << s.what;
        EXPECT_TRUE(zuvo::test::Eventually([&] { return s.shows(status()); })) << s.what;
        ASSERT_TRUE(sc::Machine(s.back)) << s.what;
        EXPECT_TRUE(zuvo::test::Eventually([&] { return healthy(status()); })) << s.what;
    }
    // The wired link down: its address goes with it (the machine gives a
    // wired adapter its address back only when it is renewed, so this one
    // is not undone).
    ASSERT_TRUE(sc::Machine({"link", "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "down"}));
    EXPECT_TRUE(zuvo::test::Eventually([&] { return !status().GetLanConnected(); }));
    // Another Wi-Fi manager's program: the driver ends its first sighting
    // silently and reports it when it runs again.
    const char* managerPath = "C:\\Program Files\\Sample\\SampleConnectTray.exe";
    auto managerRuns = [&] {
        for (const auto& process : zuvo::sim::Load().processes)
            if (process.path == managerPath) return true;
        return false;
    };
    ASSERT_TRUE(sc::Machine({"add-process", "4242", managerPath}));
    EXPECT_TRUE(zuvo::test::Eventually([&] { return !managerRuns(); }));
    EXPECT_FALSE(status().GetOtherWifiManager());
    ASSERT_TRUE(sc::Machine({"add-process", "4243", managerPath}));
    EXPECT_TRUE(zuvo::test::Eventually([&] { return status().GetOtherWifiManager(); }));
    EXPECT_TRUE(engine.Stop());
}

}  // namespace public_operations_test
