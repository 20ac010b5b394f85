// The desktop's command queue against Warden running as the service of the
// test's machine root: the synchronous profile queries as the machine's
// profiles show them (and their failure once the proxy is gone), a
// provider's stored credentials set and read, every queued command reaching
// the engine once in the order queued (Warden's trace log, the machine
// hive, the stored credentials, the technician window's reports), a command
// queued while a batch runs running after it, and Terminate running what was
// queued before it. The queue and both SDKs run in a client process of this
// binary. A member's desktop process keeps its profile and its trace log in
// its own folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CGUIToCore.h"
#include "CInsiderApiSingleton.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CRefCountPtr.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "TraceLogFile.h"
#include "NRegEntries.h"
#include "NFileOpers.h"
#include "PartnerApi.h"
#include "CProviderAutoLoginData.h"
#include "SGuiAPInfo.h"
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

// The size of a file, or -1 when there is none.
long long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Warden's traces read here: the engine request its request thread takes
// (its type), and an access point an operation does not know (its BSSID
// text).
constexpr unsigned kA2CFile = 48;
constexpr unsigned kA2CRequest = 418;
constexpr unsigned kInternalFile = 220;
constexpr unsigned kNoSuchAp = 810;

// The records of Warden's trace log in the data folder, whole ones only.
std::vector<SParsedRecord> WardenTraces() {
    std::string folder;
    zuvo::fs::ToHostPath(NFileOpers::GetFullPath(u"LogFiles"), folder);
    return zuvo::test::TraceLogRecords(folder + "/ClientZuvoLog.dat");
}

// Warden's log from a point on: an unknown access point asked for by this
// process marks the point, so that what a later step causes is told apart
// from what came before.
class TraceFrom {
public:
    static TraceFrom After(const std::string& unknownBssid) {
        TraceFrom from;
        // Refused: the engine does not know the access point, and says so.
        CInsiderApiSingleton::GetInstance().SetOpenBrowser(unknownBssid, false);
        Eventually([&] {
            const std::vector<SParsedRecord> records = WardenTraces();
            for (size_t i = 0; i < records.size(); ++i)
                if (Is(records[i], kInternalFile, kNoSuchAp) && records[i].payload[0] == unknownBssid)
                    from.m_next = i + 1;
            return from.m_next > 0;
        });
        return from;
    }
    bool Valid() const { return m_next > 0; }
    // The first payload field of the records of that source and message
    // after the point, in order.
    std::vector<std::string> Payloads(unsigned fileId, unsigned messageId) const {
        std::vector<std::string> out;
        const std::vector<SParsedRecord> records = WardenTraces();
        for (size_t i = m_next; i < records.size(); ++i)
            if (Is(records[i], fileId, messageId)) out.push_back(records[i].payload[0]);
        return out;
    }

private:
    static bool Is(const SParsedRecord& r, unsigned fileId, unsigned messageId) {
        return r.FileId() == fileId && r.MessageId() == messageId && !r.payload.empty();
    }
    size_t m_next = 0;
};

// Whether the texts seen are those wanted, in order; both named on stderr
// when not.
bool SameList(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
    if (seen == wanted) return true;
    std::string text = "seen:";
    for (const std::string& item : seen) text += " " + item;
    text += "; wanted:";
    for (const std::string& item : wanted) text += " " + item;
    std::fprintf(stderr, "%s\n", text.c_str());
    return false;
}

// The connection preferences in the machine hive, in their order.
std::vector<DWORD> Preferences() {
    static const char16_t* const names[] = {
        u"Auto other",
        u"Auto accept terms",
        u"Auto credentials",
        u"Detect accept terms",
        u"Detect credentials",
        u"Store credentials",
        u"Manual connect timeout",
        u"Manual obtain timeout",
        u"Auto connect timeout",
        u"Auto obtain timeout",
        u"Disconnect timeout",
        u"Auto http detect first timeout",
        u"Auto http detect timeout",
        u"Manual http detect timeout",
        u"Http delay timeout",
    };
    std::vector<DWORD> values;
    for (const char16_t* name : names)
        values.push_back(static_cast<DWORD>(CMachineProperty(name, NRegEntries::APP_PROP_PATH)));
    return values;
}

std::atomic<int> techWinReports{0};
void OnTechWinReport(const zuvo::zuvoeng::CTechWinReport&) { ++techWinReports; }

// Arguments: a provider's name, its user. 0 when the machine stores that
// user's credentials for the provider, 1 when not: a fresh process reads
// what the engine saved.
ZUVO_CHILD_ROLE(conductor_queue_provider_stored) {
    SProviderAutoLoginElement element;
    const bool stored = CProviderAutoLoginData::GetInstance().GetData(zuvo::text::FromUtf8(args.at(0)), element) &&
                        element.GetSet();
    return stored && element.GetUser() == args.at(1) ? 0 : 1;
}

bool ProviderStored(const char* provider, const char* user) {
    return cs::RunClient("conductor_queue_provider_stored", {provider, user}) == 0;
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

    // Profiles: the queue's numbers reach the machine's profile. Open and
    // "none" authentication both become open; ad hoc becomes IBSS, every
    // other network type ESS.
    const struct {
        const char16_t* name;
        const char16_t* key;
        EEncType enc;
        EAuthMode auth;
        ERouterType network;
        const char* authElement;
        const char* type;
    } profiles[] = {
        {u"Porch", u"", ENC_TYPE_NONE, AUTH_MODE_WPA_NONE, ROUTER_TYPE_ADHOC, "open", "IBSS"},
        {u"Attic", u"attic-key-1", ENC_TYPE_AES, AUTH_MODE_OPEN, ROUTER_TYPE_INFRASTRUCTURE, "open", "ESS"},
        {u"Cellar", u"cellar-key-1", ENC_TYPE_AES, AUTH_MODE_RSNA_PSK, ROUTER_TYPE_INFRASTRUCTURE, "WPA2PSK", "ESS"},
        {u"Shed", u"shed-key-1", ENC_TYPE_TKIP, AUTH_MODE_WPA_PSK, ROUTER_TYPE_AUTO_UNKNOWN, "WPAPSK", "ESS"},
    };
    std::vector<CSsid> created;
    for (const auto& row : profiles) {
        CSsid ssid;
        ssid = row.name;
        CEncKey key;
        key = row.key;
        CLIENTAPI_CHECK(queue.CreateProfile(ssid, key, row.enc, row.auth, row.network) == 0, 20);
        const std::string xml = MachineProfile(row.name);
        CLIENTAPI_CHECK(Has(xml, (std::string("<authentication>") + row.authElement + "</authentication>").c_str()),
                        21);
        CLIENTAPI_CHECK(Has(xml, (std::string("<connectionType>") + row.type + "</connectionType>").c_str()), 22);
        created.push_back(ssid);
    }
    CSsid nowhere;
    nowhere = u"Nowhere";
    std::vector<CSsid> names(1);
    names[0] = u"Kept";
    CLIENTAPI_CHECK(queue.GetProfiles(&names) && names.size() >= 5 && names[0].GetAsStdString() == "Kept" &&
                        Listed(names, "Porch") && Listed(names, "Attic") && Listed(names, "Cellar") &&
                        Listed(names, "Shed"),
                    24);
    CLIENTAPI_CHECK(queue.RemoveProfiles(created) == 0, 25);
    std::vector<CSsid> after;
    CLIENTAPI_CHECK(queue.GetProfiles(&after) && !Listed(after, "Porch") && !Listed(after, "Attic") &&
                        !Listed(after, "Cellar") && !Listed(after, "Shed"),
                    26);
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

    // The 24 commands in one burst, each once. Warden traces each engine
    // request as the engine's request thread takes it, and each access point
    // it does not know by its BSSID text as the call arrives: both in the
    // order queued. The others leave registry values and stored credentials.
    CInsiderApiSingleton& sdk = CInsiderApiSingleton::GetInstance();
    CLIENTAPI_CHECK(sdk.SetCallbackTechWin(&OnTechWinReport) && sdk.RegisterCallbacks(), 60);
    // A provider's credentials that the burst removes.
    CLIENTAPI_CHECK(sdk.SetAutoLoginCred("", u"OldNet", "old-user", "old-pass", false), 61);
    CLIENTAPI_CHECK(ProviderStored("OldNet", "old-user"), 62);
    // Whatever the log holds up to here is older than the burst. The exact
    // lists below also show that the record already holding the dialog's
    // state (02000000e001) sent nothing.
    const TraceFrom from = TraceFrom::After("0200000000f0");
    CLIENTAPI_CHECK(from.Valid(), 63);
    // The dialog's state already held by the record queues nothing.
    CRefCountPtr<SGuiAPInfo> held(new SGuiAPInfo());
    held->m_bssid = Bssid(0xe0, 0x01);
    held->m_displayFlag2 = true;
    CLIENTAPI_CHECK(queue.SetAutoLoginCredDlgState(held, true), 64);
    CRefCountPtr<SGuiAPInfo> shown(new SGuiAPInfo());
    shown->m_bssid = Bssid(0xe0, 0x02);
    const struct {
        std::function<bool()> queue;
        int request;          // the engine request it becomes, or 0
        const char* unknown;  // the unknown access point it names, or null
    } burst[] = {
        {[&] { return queue.ActivateManualMode(); }, 107, nullptr},
        {[&] { return queue.ActivateOptimizer(); }, 105, nullptr},
        {[&] { return queue.DisconnectAP(); }, 103, nullptr},
        {[&] { return queue.IgnoreOtherWifiManager(true); }, 0, nullptr},
        {[&] { return queue.ConnectAP(Bssid(0x0c, 0x50), lockedKey); }, 104, nullptr},
        {[&] { return queue.EnableLogs(true); }, 108, nullptr},
        {[&] { return queue.Login(u"burst@example.test", u"burst-pass"); }, 100, nullptr},
        {[&] { return queue.Logout(); }, 106, nullptr},
        {[&] { return queue.CancelLogin(); }, 102, nullptr},
        {[&] { return queue.StartCMM(); }, 110, nullptr},
        {[&] { return queue.RetPassword(u"burst@example.test"); }, 101, nullptr},
        {[&] { return queue.SetCaptureHtmlEvent(); }, 0, nullptr},
        {[&] { return queue.RestartDriver(false); }, 109, nullptr},
        {[&] { return queue.SetAutoLoginCredDlgOpen(Bssid(0xe0, 0x03), true); }, 0, "02000000e003"},
        {[&] { return queue.SetAutoLoginCredDlgState(shown, true); }, 0, "02000000e002"},
        {[&] { return queue.RemoveAutoLoginCred(corner, u"OldNet"); }, 0, nullptr},
        {[&] { return queue.SetAutoLoginCred(corner, u"BurstNet", "burst-user", "burst-pass", true); }, 0, nullptr},
        {[&] { return queue.SetIsToolbarInstalled(true); }, 0, nullptr},
        {[&] { return queue.SetTechWinState(true); }, 0, nullptr},
        {[&] {
             return queue.SetPreferences(true, false, true, false, true, false, 701, 702, 703, 704, 705, 706, 707, 708,
                                         709);
         },
         0, nullptr},
        {[&] { return queue.SetConfirmation("02000000e004", 1, false); }, 113, nullptr},
        {[&] { return queue.SetForceTopology(); }, 112, nullptr},
        {[&] { return queue.SetIdleMode(); }, 111, nullptr},
        {[&] { return queue.SetOpenBrowser("02000000e005", true); }, 0, "02000000e005"},
    };
    std::vector<std::string> requests, unknown;
    for (const auto& row : burst) {
        CLIENTAPI_CHECK(row.queue(), 65);
        if (row.request) requests.push_back(std::to_string(row.request));
        if (row.unknown) unknown.push_back(row.unknown);
    }
    CLIENTAPI_CHECK(requests.size() == 14 && unknown.size() == 3, 66);
    // Once the worker has taken the burst, a command queued now runs after
    // the whole of it.
    CLIENTAPI_CHECK(Eventually([&] { return !from.Payloads(kA2CFile, kA2CRequest).empty(); }), 67);
    CLIENTAPI_CHECK(queue.SetOpenBrowser("02000000e006", false), 68);
    unknown.push_back("02000000e006");
    CLIENTAPI_CHECK(Eventually([&] { return from.Payloads(kInternalFile, kNoSuchAp).size() >= unknown.size(); }), 69);
    CLIENTAPI_CHECK(Eventually([&] { return from.Payloads(kA2CFile, kA2CRequest).size() >= requests.size(); }), 70);
    CLIENTAPI_CHECK(SameList(from.Payloads(kInternalFile, kNoSuchAp), unknown), 71);
    CLIENTAPI_CHECK(SameList(from.Payloads(kA2CFile, kA2CRequest), requests), 72);
    // The preferences in the machine hive, in the order given.
    const std::vector<DWORD> preferences = {1, 0, 1, 0, 1, 0, 701, 702, 703, 704, 705, 706, 707, 708, 709};
    CLIENTAPI_CHECK(Eventually([&] { return Preferences() == preferences; }), 73);
    // The providers' credentials as the machine stores them: the removed
    // ones gone by the provider's name alone (the BSSID travels empty), the
    // new ones there.
    CLIENTAPI_CHECK(!ProviderStored("OldNet", "old-user"), 74);
    CLIENTAPI_CHECK(ProviderStored("BurstNet", "burst-user"), 75);
    user.clear();
    password.clear();
    CLIENTAPI_CHECK(queue.GetAutoLoginCred(corner, u"BurstNet", user, password, shared), 76);
    CLIENTAPI_CHECK(user == "burst-user" && password == "burst-pass", 83);
    // The technician window is open: the engine's reports reach it.
    CLIENTAPI_CHECK(Eventually([] { return techWinReports.load() > 0; }), 77);
    // The log-in stored the user's profile first, in the user's own folder.
    std::string ownUsers;
    zuvo::fs::ToHostPath(NFileOpers::GetUserFullPath(u"Users"), ownUsers);
    CLIENTAPI_CHECK(FileSize(ownUsers + "/burst@example.test.inf") > 0, 78);

    // One burst: idle, manual, then the optimizer. Terminate runs all three
    // before the worker ends, and the last one's mode stays.
    CLIENTAPI_CHECK(queue.SetIdleMode() && queue.ActivateManualMode() && queue.ActivateOptimizer(), 50);
    queue.Terminate();
    CLIENTAPI_CHECK(ModeIs(ZUVO_CONNECTION_MODE_AUTOMATIC), 51);
    CLIENTAPI_CHECK(!queue.SetIdleMode() && !queue.DisconnectAP(), 52);
    CLIENTAPI_CHECK(ModeIs(ZUVO_CONNECTION_MODE_AUTOMATIC), 53);
    CLIENTAPI_CHECK(ZuvoTerminate(), 54);
    // With the shared proxy gone the queries' calls fail: status 1, false.
    CLIENTAPI_CHECK(queue.RemoveProfiles({nowhere}) == 1, 55);
    CLIENTAPI_CHECK(
        queue.CreateProfile(nowhere, lockedKey, ENC_TYPE_AES, AUTH_MODE_RSNA_PSK, ROUTER_TYPE_INFRASTRUCTURE) == 1, 56);
    std::vector<CSsid> none(1);
    CLIENTAPI_CHECK(!queue.GetProfiles(&none) && none.size() == 1, 57);
    return 0;
}

TEST(GUIToCoreEngine, QueriesAndQueuedCommandsActOnTheRunningEngine) {
    cs::WardenTest test;
    if (!test.Begin()) return;
    EXPECT_EQ(cs::RunClient("conductor_queue_engine"), 0);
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

class GUIToCoreMember : public zuvo::test::SecondUsersOf<cs::ScenarioRoot> {};

TEST_F(GUIToCoreMember, ADesktopProcessKeepsItsProfileAndItsLogInItsOwnFolder) {
    ASSERT_TRUE(PrepareHere());
    // Root's own first use makes the users' folder, as the service does.
    ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    cs::WardenService warden;
    ASSERT_TRUE(warden.Up());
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
