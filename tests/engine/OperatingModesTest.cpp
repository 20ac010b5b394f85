// The operating modes and the access points of the engine: which changes
// tell the clients (C2A 22), what leaving a default access point records,
// when an access point counts as connected, access points that leave the
// knowledge base, and the login request.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CAPDatabase.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CMachineProperty.h"
#include "CUserPrefs.h"
#include "EngineHold.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "NRegEntries.h"
#include "SAPInfo.h"

namespace {

using zuvo::test::TraceKey;

// The events manager's record of each C2A it handles: type 22, status 0.
const TraceKey kModeChanged{6, 39, 431, std::vector<std::string>{"22", "0"}};
// The measurement session's disconnect event.
const TraceKey kDisconnectEvent{0, 342, 4215, std::nullopt};

struct SApSpec {
    const char* ssid;
    unsigned char last;  // the BSSID's last byte
};

// Merges one scan holding these access points; their records.
std::vector<SAPInfo*> ScanIn(const std::vector<SApSpec>& aps) {
    std::vector<SWiFiApInfo> scan;
    for (const SApSpec& spec : aps) {
        SWiFiApInfo info;
        std::memcpy(info.m_ssid, spec.ssid, std::strlen(spec.ssid));
        const unsigned char bssid[6] = {0x02, 0x00, 0x00, 0x00, 0x09, spec.last};
        std::memcpy(info.m_bssid, bssid, 6);
        info.m_rssi = -50;
        scan.push_back(info);
    }
    CAPDatabase& db = CAPDatabase::GetInstance();
    db.StoreScanResults(scan, nullptr, {});
    std::vector<SAPInfo*> out;
    for (const SWiFiApInfo& info : scan) out.push_back(db.GetAPByMacAddr(CMacAddr(info.m_bssid), false));
    return out;
}

enum class EMode { Auto, Manual, Disconnected, Idle };

EMode ModeNow() {
    CDatabaseManager& m = CDatabaseManager::GetInstance();
    const bool d = m.IsDisconnectedMode(), man = m.IsManualMode(), i = m.IsIdleMode();
    if (!d && !man && !i) return EMode::Auto;
    if (!d && man && !i) return EMode::Manual;
    if (d && man && !i) return EMode::Disconnected;
    if (!d && man && i) return EMode::Idle;
    ADD_FAILURE() << "flags of no mode: " << d << man << i;
    return EMode::Auto;
}

TEST(OperatingModes, EachOperationTellsTheClientsExactlyWhenTheModeChanges) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    std::vector<SAPInfo*> aps = ScanIn({{"Cafe", 1}, {"Library", 2}});
    ASSERT_NE(aps[0], nullptr);
    ASSERT_NE(aps[1], nullptr);
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    EXPECT_EQ(ModeNow(), EMode::Auto);  // the start

    enum EOp { ToAuto, ToManual, ToDisconnected, ToIdle, ToWait };
    auto apply = [&](EOp op, SAPInfo* ap) {
        switch (op) {
        case ToAuto: modes.SetAutoMode(); break;
        case ToManual: modes.SetManualAP(ap, true); break;
        case ToDisconnected: modes.SetDisconnectedMode(); break;
        case ToIdle: modes.SetIdleMode(); break;
        case ToWait: modes.SetWaitToUserInput(ap); break;
        }
    };
    struct Case {
        EOp from;  // the operation that makes the starting mode
        EOp op;
        EMode after;
        bool told;
    } cases[] = {
        {ToAuto, ToAuto, EMode::Auto, false},
        {ToAuto, ToManual, EMode::Manual, true},
        {ToAuto, ToDisconnected, EMode::Disconnected, true},
        {ToAuto, ToIdle, EMode::Idle, true},
        {ToAuto, ToWait, EMode::Idle, true},
        {ToManual, ToAuto, EMode::Auto, true},
        {ToManual, ToManual, EMode::Manual, false},  // another access point, same mode
        {ToManual, ToDisconnected, EMode::Disconnected, true},
        {ToManual, ToIdle, EMode::Idle, true},
        {ToManual, ToWait, EMode::Idle, true},
        {ToDisconnected, ToAuto, EMode::Auto, true},
        {ToDisconnected, ToManual, EMode::Manual, true},
        {ToDisconnected, ToDisconnected, EMode::Disconnected, false},
        {ToDisconnected, ToIdle, EMode::Idle, true},
        {ToDisconnected, ToWait, EMode::Idle, true},
        {ToIdle, ToAuto, EMode::Auto, true},
        {ToIdle, ToManual, EMode::Manual, true},
        {ToIdle, ToDisconnected, EMode::Disconnected, true},
        {ToIdle, ToIdle, EMode::Idle, false},
        {ToIdle, ToWait, EMode::Idle, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        apply(c.from, aps[0]);
        engine.Traces().Clear();
        apply(c.op, aps[1]);
        // The event is raised on this thread, before the call returns.
        EXPECT_EQ(engine.Traces().Count(kModeChanged), c.told ? 1u : 0u) << "row " << row;
        EXPECT_EQ(ModeNow(), c.after) << "row " << row;
        if (c.op == ToManual) {
            EXPECT_EQ(modes.GetManualAP(), aps[1]) << "row " << row;
            EXPECT_TRUE(modes.SwitchToAutoMode()) << "row " << row;
        }
        if (c.op == ToWait) {
            EXPECT_TRUE(modes.IsWaitToUserInput()) << "row " << row;
            EXPECT_EQ(modes.GetWaitUserInputAP(), aps[1]) << "row " << row;
        } else if (c.op != ToIdle) {
            EXPECT_FALSE(modes.IsWaitToUserInput()) << "row " << row;
        }
        if (c.op == ToAuto || c.op == ToDisconnected || c.op == ToIdle) {
            EXPECT_FALSE(modes.SwitchToAutoMode()) << "row " << row;
        }
        ++row;
    }
    EXPECT_TRUE(engine.Stop());
}

TEST(OperatingModes, LeavingTheDefaultAccessPointRecordsADisconnectionAndNoneResetsEveryConnectionState) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    std::vector<SAPInfo*> aps = ScanIn({{"Cafe", 1}, {"Cafe", 2}, {"Library", 3}});
    SAPInfo* cafe = aps[0];
    SAPInfo* cafe2 = aps[1];
    SAPInfo* library = aps[2];
    CAPDatabase& db = CAPDatabase::GetInstance();
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    EXPECT_FALSE(modes.IsSetDefaultAP());

    engine.Traces().Clear();
    modes.SetDefaultAP(cafe);
    EXPECT_TRUE(modes.IsSetDefaultAP());
    EXPECT_EQ(modes.GetDefaultAP(), cafe);
    db.SetAPConState(cafe, NStatusDefs::AP_CON_INTERNET);
    db.SetIsBrowserOpen(cafe, true);
    modes.SetDefaultAP(cafe);  // the same again: nothing is left
    EXPECT_EQ(engine.Traces().Count(kDisconnectEvent), 0u);
    EXPECT_EQ(cafe->m_runtime.GetAPConState(), NStatusDefs::AP_CON_INTERNET);

    // Another access point of the same network keeps the browser open.
    modes.SetDefaultAP(cafe2);
    EXPECT_EQ(engine.Traces().Count(kDisconnectEvent), 1u);
    EXPECT_TRUE(cafe->IsBrowserOpen());
    db.SetIsBrowserOpen(cafe2, true);
    db.SetIsCPBrowserOpen(cafe2, true);
    modes.SetDefaultAP(library);
    EXPECT_EQ(engine.Traces().Count(kDisconnectEvent), 2u);
    EXPECT_FALSE(cafe2->IsBrowserOpen());
    EXPECT_FALSE(cafe2->IsCPBrowserOpen());

    db.SetAPConState(library, NStatusDefs::AP_CON_ADDRESS_OBTAINED);
    modes.SetDefaultAP(nullptr);
    EXPECT_EQ(engine.Traces().Count(kDisconnectEvent), 3u);
    EXPECT_EQ(modes.GetDefaultAP(), nullptr);
    for (SAPInfo* ap : aps) EXPECT_EQ(ap->m_runtime.GetAPConState(), NStatusDefs::AP_CON_IDLE);

    // Connecting leaves disconnected mode without telling the clients.
    modes.SetDisconnectedMode();
    engine.Traces().Clear();
    modes.SetDefaultAP(cafe);
    EXPECT_FALSE(modes.IsDisconnectedMode());
    EXPECT_TRUE(modes.IsManualMode());
    EXPECT_EQ(engine.Traces().Count(kModeChanged), 0u);
    modes.SetWaitToUserInput(library);
    modes.SetDefaultAP(cafe);
    EXPECT_FALSE(modes.IsIdleMode());
    EXPECT_FALSE(modes.IsWaitToUserInput());
    EXPECT_TRUE(engine.Stop());
}

// The adapter is joined to "Cafe" with an address, so the running AP
// connectivity detector, once woken, keeps finding the connection the test
// makes the default one.
constexpr const char* kJoinedToCafe = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30",
     "state": 3, "bssid": "02:00:00:00:09:01", "ssid": "Cafe", "ip": "192.168.7.23",
     "mask": "255.255.255.0", "gateway": "192.168.7.1", "expires": 4000000000}
  ],
  "accessPoints": [
    {"ssid": "Cafe", "bssid": "02:00:00:00:09:01", "rssi": -50, "auth": "open", "cipher": "none",
     "world": "internet", "ip": "192.168.7.23", "mask": "255.255.255.0", "gateway": "192.168.7.1"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

TEST(OperatingModes, AnAccessPointIsConnectedByModeDetectionAndItsFlags) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kJoinedToCafe);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    std::vector<SAPInfo*> aps = ScanIn({{"Cafe", 1}, {"Library", 2}});
    SAPInfo* cafe = aps[0];
    SAPInfo* library = aps[1];
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    CDetectionManager& detection = CDetectionManager::GetInstance();
    modes.SetDefaultAP(cafe);

    struct Case {
        EMode mode;
        bool isDefault;
        bool detected;  // the AP detector finds the connection
        bool internet;
        bool whiteList;
        bool connected;
    } cases[] = {
        {EMode::Auto, true, true, true, false, true},    {EMode::Auto, true, true, false, true, true},
        {EMode::Auto, true, true, false, false, false},  // nothing makes it worth keeping
        {EMode::Auto, true, false, true, true, false},   {EMode::Auto, false, true, true, true, false},
        {EMode::Manual, true, true, false, false, true}, {EMode::Manual, true, false, true, true, false},
        {EMode::Manual, false, true, true, true, false}, {EMode::Disconnected, true, true, true, true, false},
        {EMode::Idle, true, true, true, true, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        switch (c.mode) {
        case EMode::Auto: modes.SetAutoMode(); break;
        case EMode::Manual: modes.SetManualAP(cafe, false); break;
        case EMode::Disconnected: modes.SetDisconnectedMode(); break;
        case EMode::Idle: modes.SetIdleMode(); break;
        }
        // Parking and waking again forgets an earlier verification.
        detection.WakeUpDetectorThreads(false);
        detection.WakeUpDetectorThreads(true);
        // A parked AP detector finds no connection (its thread would put
        // back a status the test set while it watches).
        if (!c.detected) detection.GetApDetect().WakeUp(false);
        if (c.internet) detection.GetInternetDetect().SetStatus(CInternetDetectionParam::STATUS_INTERNET);
        SAPInfo* asked = c.isDefault ? cafe : library;
        asked->m_runtime.SetInWhiteList(c.whiteList);
        EXPECT_EQ(modes.IsAPConnected(asked), c.connected) << "row " << row;
        ++row;
    }
    EXPECT_FALSE(modes.IsAPConnected(nullptr));
    EXPECT_TRUE(engine.Stop());
}

TEST(OperatingModes, AccessPointsThatLeaveTheKnowledgeBaseReadAsNone) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    std::vector<SAPInfo*> aps = ScanIn({{"Far", 7}, {"Premium", 8}, {"Cafe", 9}});
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    modes.SetDefaultAP(aps[2]);
    modes.SetManualAP(aps[0], false);
    modes.SetWaitToUserInput(aps[1]);
    ASSERT_EQ(modes.GetManualAP(), aps[0]);
    const CMacAddr far = aps[0]->MacAddress();  // the records are freed below
    // Empty scans, past the aging limit and the two merges after it in which
    // the knowledge base still keeps a retired record.
    for (int i = 0; i < 60; ++i) CAPDatabase::GetInstance().StoreScanResults({}, nullptr, {});
    ASSERT_EQ(CAPDatabase::GetInstance().GetAPByMacAddr(far, false), nullptr);
    EXPECT_EQ(modes.GetManualAP(), nullptr);
    EXPECT_EQ(modes.GetWaitUserInputAP(), nullptr);
    EXPECT_EQ(modes.GetDefaultAP(), nullptr);
    EXPECT_TRUE(modes.IsManualMode());  // the mode stays
    EXPECT_TRUE(engine.Stop());
}

TEST(OperatingModes, TheStartupModeIdleStartsTheEngineInIdleMode) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    EXPECT_TRUE(CDatabaseManager::GetInstance().IsIdleMode());
    EXPECT_TRUE(engine.Traces().Seen(kModeChanged));
    EXPECT_TRUE(engine.Stop());
}

TEST(LoginRequest, StartsAsTheGuestAccountAndIsCopiedWhole) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    CDatabaseManagerGeneric& login = CDatabaseManagerGeneric::GetInstance();
    CA2CLoginReq guest = login.GetLoginReqInfo();
    EXPECT_STREQ(guest.m_user, "guest@guest.zuvo.example");
    EXPECT_TRUE(CUserPrefs::IsGuest(CUserPrefs::GUEST_USER_NAME));
    EXPECT_STREQ(guest.m_password, "pinkorchards");
    EXPECT_TRUE(guest.m_loginFlag);
    EXPECT_EQ(static_cast<uint32_t>(guest.m_number), 0xFFFFFFFFu);

    CA2CLoginReq user(u"ann@example.org", u"secret", true);
    login.SetLoginReqInfo(user);
    CA2CLoginReq copy = login.GetLoginReqInfo();
    EXPECT_STREQ(copy.m_user, "ann@example.org");
    EXPECT_STREQ(copy.m_password, "secret");
    EXPECT_EQ(copy.m_number, 0);
    // A copy, not the stored request.
    copy.m_user[0] = 'X';
    EXPECT_STREQ(login.GetLoginReqInfo().m_user, "ann@example.org");
}

// A guest password longer than the login field's 13 characters is sent as
// its first 13, as the service's own login request cuts a user's password;
// it was sent empty.
TEST(LoginRequest, AGuestPasswordLongerThanItsFieldIsCutToTheFieldNeverSentEmpty) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    const size_t lengths[] = {14, 40};
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        std::u16string password;
        for (size_t i = 0; i < length; ++i) password += static_cast<char16_t>(u'a' + i % 26);
        CMachineProperty(CUserPrefs::GUEST_PASSWORD_SETTING, true, password.c_str(), NRegEntries::APP_PROP_PATH);
        const CA2CLoginReq guest = CDatabaseManagerGeneric::GuestLoginReq();
        EXPECT_EQ(std::string(guest.m_password, CA2CLoginReq::PASSWORD_SIZE), "abcdefghijklm");
        EXPECT_EQ(guest.m_passwordEnd, 0);
        EXPECT_STREQ(guest.m_user, "guest@guest.zuvo.example");
        EXPECT_EQ(static_cast<uint32_t>(guest.m_number), 0xFFFFFFFFu);
    }
}

}  // namespace
