// The desktop's command queue against Warden running as the service of the
// test's machine root: the synchronous profile queries as the machine's
// profiles show them, a provider's stored credentials set and read,
// queued connection commands acting on the engine in the order queued, and
// Terminate running what was queued before it. The queue and both SDKs run
// in a client process of this binary. A member's desktop process keeps its
// profile and its trace log in its own folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "CGUIToCore.h"
#include "CInsiderApiSingleton.h"
#include "CLogger.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "NFileOpers.h"
#include "PartnerApi.h"
#include "SecondUsersFixture.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Wlan.h"

namespace guitocore_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

// The machine's profile of that name as its XML, or empty.
std::string MachineProfile(const char16_t* name) {
    HANDLE client = nullptr;
    DWORD version = 0;
    if (WlanOpenHandle(2, nullptr, &version, &client) != ERROR_SUCCESS) return {};
    std::string out;
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    if (WlanEnumInterfaces(client, nullptr, &list) == ERROR_SUCCESS && list->dwNumberOfItems > 0) {
        LPWSTR xml = nullptr;
        DWORD flags = 0;
        if (WlanGetProfile(client, &list->InterfaceInfo[0].InterfaceGuid, name, nullptr, &xml, &flags, nullptr) ==
                ERROR_SUCCESS &&
            xml)
            out = zuvo::text::ToUtf8(xml);
        WlanFreeMemory(xml);
    }
    WlanFreeMemory(list);
    WlanCloseHandle(client, nullptr);
    return out;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool Listed(const std::vector<CSsid>& names, const char* name) {
    for (const CSsid& ssid : names)
        if (ssid.GetAsStdString() == name) return true;
    return false;
}

bool ModeIs(eZuvoConnectionMode wanted) {
    return Eventually([wanted] {
        eZuvoConnectionMode mode = ZUVO_CONNECTION_MODE_AUTOMATIC;
        return ZuvoGetConnectionMode(&mode) && mode == wanted;
    });
}

CMacAddr Bssid(unsigned char b4, unsigned char b5) {
    CMacAddr mac;
    mac.SetMacAddress(0x02, 0x00, 0x00, 0x00, b4, b5);
    return mac;
}

ZUVO_CHILD_ROLE(conductor_queue_engine) {
    // The desktop opens the public SDK first; the internal one opens its own
    // session on first use.
    CLIENTAPI_CHECK(ZuvoInit("conductor-queue-client"), 10);
    CLIENTAPI_CHECK(CInsiderApiSingleton::GetInstance().IsInitialized(), 11);
    CGUIToCore& queue = CGUIToCore::GetInstance();
    CLIENTAPI_CHECK(Eventually([] {
                        std::vector<ZuvoApInfo> list;
                        return ZuvoGetSeenApList(ZUVO_AP_TYPE_NONE, &list) && list.size() == 2;
                    }),
                    12);

    // Profiles: authentication "none" and network type ad hoc reach the
    // machine as an open IBSS profile; a WPA2 key as an open ESS one when
    // asked for open authentication.
    CSsid porch, attic, nowhere;
    porch = u"Porch";
    attic = u"Attic";
    nowhere = u"Nowhere";
    CEncKey noKey, atticKey;
    atticKey = u"attic-key-1";
    CLIENTAPI_CHECK(queue.CreateProfile(porch, noKey, ENC_TYPE_NONE, AUTH_MODE_WPA_NONE, ROUTER_TYPE_ADHOC) == 0, 20);
    const std::string porchXml = MachineProfile(u"Porch");
    CLIENTAPI_CHECK(Has(porchXml, "<authentication>open</authentication>") && Has(porchXml, "IBSS"), 21);
    CLIENTAPI_CHECK(queue.CreateProfile(attic, atticKey, ENC_TYPE_AES, AUTH_MODE_OPEN, ROUTER_TYPE_INFRASTRUCTURE) == 0,
                    22);
    const std::string atticXml = MachineProfile(u"Attic");
    CLIENTAPI_CHECK(Has(atticXml, "<authentication>open</authentication>") && Has(atticXml, "ESS"), 23);
    std::vector<CSsid> names(1);
    names[0] = u"Kept";
    CLIENTAPI_CHECK(queue.GetProfiles(&names) && names.size() >= 3 && names[0].GetAsStdString() == "Kept" &&
                        Listed(names, "Porch") && Listed(names, "Attic"),
                    24);
    CLIENTAPI_CHECK(queue.RemoveProfiles({porch, attic}) == 0, 25);
    std::vector<CSsid> after;
    CLIENTAPI_CHECK(queue.GetProfiles(&after) && !Listed(after, "Porch") && !Listed(after, "Attic"), 26);
    // A name the machine does not hold: the engine's own status.
    zuvo::zuvoeng::CStatus direct;
    CLIENTAPI_CHECK(CInsiderApiSingleton::GetInstance().RemoveProfiles({"Nowhere"}, direct), 27);
    CLIENTAPI_CHECK(queue.RemoveProfiles({nowhere}) == static_cast<uint16_t>(direct.GetStatus()), 28);

    // A provider's stored credentials: queued, then read on the caller's
    // thread.
    const CMacAddr corner = Bssid(0x0a, 0x01);
    CLIENTAPI_CHECK(queue.SetAutoLoginCred(corner, u"CornerNet", "corner-user", "corner-pass", false), 30);
    std::string user, password;
    bool shared = true;
    const auto stored = [&] {
        return queue.GetAutoLoginCred(corner, u"CornerNet", user, password, shared) ? user : std::string("?");
    };
    CLIENTAPI_CHECK(Eventually([&] { return stored() == "corner-user"; }), 31);
    CLIENTAPI_CHECK(password == "corner-pass", 32);

    // A connection by BSSID text with the network key, then a disconnection.
    CEncKey lockedKey;
    lockedKey = u"locked-key-1";
    CLIENTAPI_CHECK(queue.ConnectAP(Bssid(0x0c, 0x50), lockedKey), 40);
    CLIENTAPI_CHECK(Eventually([] {
                        ZuvoApInfo ap{};
                        return ZuvoGetConnectedAp(&ap) && std::string(ap.ssid) == "Locked";
                    }),
                    41);
    CLIENTAPI_CHECK(queue.DisconnectAP(), 42);
    CLIENTAPI_CHECK(ModeIs(ZUVO_CONNECTION_MODE_DISCONNECTED), 43);

    // One burst: idle, manual, then the optimizer. Terminate runs all three
    // before the worker ends, and the last one's mode stays.
    CLIENTAPI_CHECK(queue.SetIdleMode() && queue.ActivateManualMode() && queue.ActivateOptimizer(), 50);
    queue.Terminate();
    CLIENTAPI_CHECK(ModeIs(ZUVO_CONNECTION_MODE_AUTOMATIC), 51);
    CLIENTAPI_CHECK(!queue.SetIdleMode() && !queue.DisconnectAP(), 52);
    CLIENTAPI_CHECK(ModeIs(ZUVO_CONNECTION_MODE_AUTOMATIC), 53);
    CLIENTAPI_CHECK(ZuvoTerminate(), 54);
    return 0;
}

TEST(GUIToCoreEngine, QueriesAndQueuedCommandsActOnTheRunningEngine) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(cs::kMachine);
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());

    zuvo::test::ChildProcess client("conductor_queue_engine");
    EXPECT_EQ(client.Wait(), 0);
}

// The size of a file, or -1 when there is none.
long long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Arguments: the member's name, the machine root.
ZUVO_CHILD_ROLE(conductor_queue_member) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    const std::string root = args.at(1);
    const std::string own = root + "/users/" + std::to_string(getuid());
    // As the desktop starts: its logger is set up with tracing off.
    CLogger& logger = CLogger::GetInstance();
    logger.Config(false);
    const std::string log = own + "/LogFiles/ClientZuvoLog.dat";
    CLIENTAPI_CHECK(FileSize(log) == 0, 10);

    CGUIToCore& queue = CGUIToCore::GetInstance();
    CLIENTAPI_CHECK(queue.Login(u"member@example.test", u"member-pass"), 11);
    CLIENTAPI_CHECK(FileSize(own + "/Users/member@example.test.inf") > 0, 12);
    struct stat st {};
    CLIENTAPI_CHECK(stat((own + "/Users/member@example.test.inf").c_str(), &st) == 0 && (st.st_mode & 077) == 0, 13);

    // The switch is this process's own; the machine hive's copy is the
    // service's to write, and its refusal reaches no caller.
    CLIENTAPI_CHECK(queue.EnableLogs(true), 14);
    CLIENTAPI_CHECK(logger.IsEnabled(), 15);
    logger.LogTrace(LOG_MODULE_GENERAL, 1, __LINE__, LOG_LEVEL_TRACE, 3106, "%s|", "member");
    CLIENTAPI_CHECK(Eventually([&] { return FileSize(log) > 0; }), 16);
    queue.Terminate();
    return 0;
}

class MemberRoot : public ::testing::Test {
protected:
    struct Root {
        std::string path;
        const std::string& Path() const { return path; }
    };
    void SetUp() override {
        m_scenario = std::make_unique<zuvo::test::EngineScenario>();
        m_root.path = m_scenario->Root();
    }
    std::unique_ptr<zuvo::test::EngineScenario> m_scenario;
    Root m_root;
};

class GUIToCoreMember : public zuvo::test::SecondUsersOf<MemberRoot> {};

TEST_F(GUIToCoreMember, ADesktopProcessKeepsItsProfileAndItsLogInItsOwnFolder) {
    m_scenario->Machine(cs::kMachine);
    m_scenario->StartupMode(1);
    // The body runs in this process: a child body would make the fixture's
    // users again, with a group the files made here do not belong to.
    ASSERT_TRUE(m_scenario->Prepare());
    // Root's own first use makes the users' folder, as the service does.
    ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    std::string dataUsers;
    zuvo::fs::ToHostPath(NFileOpers::GetFullPath(u"Users"), dataUsers);
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        EXPECT_EQ(zuvo::test::RunRoleBounded("conductor_queue_member", {member, m_root.Path()}), 0);
    }
    // Nothing of theirs in the data folder.
    EXPECT_EQ(FileSize(dataUsers + "/member@example.test.inf"), -1);
}

}  // namespace guitocore_engine_test
