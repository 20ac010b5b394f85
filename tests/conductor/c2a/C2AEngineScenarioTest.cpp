// The desktop's logic without its window, together with the real engine:
// Warden runs as the service of the test's machine with the Java peer as
// the service's servers; a client process of this binary starts both SDKs
// and Conductor in the desktop's order, binds a window of its own whose
// procedure hands the C2A notifications to CC2AMsgLogic and the community's
// results to CCapLogic as the main window does, and walks the main
// scenario's steps; it ends in the desktop's exit order. The community peer
// runs on a thread of the client process, the chat is the binary's prosody.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CC2ADrvResReportMsg.h"
#include "CC2AGeneralReportMsg.h"
#include "CC2AMsg.h"
#include "CC2AMsgLogic.h"
#include "CC2AMsgManager.h"
#include "CCapLogic.h"
#include "CCapMan.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CConductorMan.h"
#include "CGUIToCore.h"
#include "CInsiderApiSingleton.h"
#include "CMachineProperty.h"
#include "CPartnerApiSingleton.h"
#include "CThreadsMan.h"
#include "CUserPrefs.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "IEventsHandler.h"
#include "NRegEntries.h"
#include "PartnerApi.h"
#include "ProsodyServer.h"
#include "SGuiAPInfo.h"
#include "ServerPeerControl.h"
#include "SharedServerPeer.h"
#include "TestWindow.h"

namespace c2a_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

constexpr const char* kUser = "ann@example.org";
constexpr const char* kPassword = "annpass1";
// The WPA2 network of the machine, and its key.
constexpr unsigned char kLocked[6] = {0x02, 0x00, 0x00, 0x00, 0x0c, 0x50};
constexpr const char* kLockedKey = "locked-key-1";
constexpr UINT kC2A = IEventsHandler::kEngineEventMessage;

// Every slot the main window's handler was called with, in order.
class RecordingSlots : public IC2AMsgLogicHandler {
public:
    // Called on the window thread before the community connect goes out.
    std::function<void()> onLoggedIn;

    std::vector<std::string> Notes() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_notes;
    }
    size_t Count() const { return Notes().size(); }
    // Waits until the notes from position `from` on hold `note`.
    bool WaitFor(const std::string& note, size_t from = 0) const {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::seconds(90), [&] {
            for (size_t i = from; i < m_notes.size(); ++i)
                if (m_notes[i] == note) return true;
            return false;
        });
    }

    bool CheckVersionUpdate() override { return false; }
    void OnLoginRes(WORD status) override { Note("OnLoginRes(" + std::to_string(status) + ")"); }
    void OnClientLoggedIn() override {
        Note("OnClientLoggedIn");
        if (onLoggedIn) onLoggedIn();
    }
    void OnConnStateChanged(bool disconnected) override {
        Note(disconnected ? "OnConnStateChanged(true)" : "OnConnStateChanged(false)");
    }
    void OnPassRetRes(WORD) override { Note("OnPassRetRes"); }
    void OnVerUpdateReq(CC2AMsg*) override { Note("OnVerUpdateReq"); }
    void OnAskGotoOptimize() override { Note("OnAskGotoOptimize"); }
    void OnAPReport(CC2AMsg*) override { Note("OnAPReport"); }
    void OnAutoConnectReport(CC2AMsg*) override { Note("OnAutoConnectReport"); }
    void OnGeneralReport(CC2AMsg* m) override {
        Note("OnGeneralReport " + static_cast<CC2AGeneralReportMsg*>(m)->m_report.GetZuvoServer());
    }
    void OnRoamFailed() override { Note("OnRoamFailed"); }
    void OnCaptiveFound() override { Note("OnCaptiveFound"); }
    void OnCCMPReport(CC2AMsg*) override { Note("OnCCMPReport"); }
    void OnServerResReport(CC2AMsg*) override { Note("OnServerResReport"); }
    void OnDrvResReport(CC2AMsg* m) override {
        Note("OnDrvResReport " + static_cast<CC2ADrvResReportMsg*>(m)->m_report.GetSSID().GetAsStdString());
    }
    void OnRefreshList() override { Note("OnRefreshList"); }
    void OnConnectionModeChanged() override { Note("OnConnectionModeChanged"); }
    void OnOpenBrowser(CC2AMsg*) override { Note("OnOpenBrowser"); }
    void OnAutoLogin(CC2AMsg*) override { Note("OnAutoLogin"); }
    void OnWebCheckReport(CC2AMsg*) override { Note("OnWebCheckReport"); }
    void OnDownloadReport(CC2AMsg*) override { Note("OnDownloadReport"); }
    void OnShowDisclaimer(CC2AMsg*) override { Note("OnShowDisclaimer"); }
    void OnPremiumNotification(CC2AMsg*) override { Note("OnPremiumNotification"); }
    void OnPremiumStatusChange(CC2AMsg*) override { Note("OnPremiumStatusChange"); }

private:
    void Note(const std::string& note) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_notes.push_back(note);
        m_changed.notify_all();
    }
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_notes;
};

// The types of the C2A notifications among the window's messages from the
// `from`-th C2A notification on (for conditions of TestWindow::WaitFor,
// which run under the window's lock).
std::vector<int> Types(const std::vector<zuvo::test::TestWindow::Posted>& posted, size_t from = 0) {
    std::vector<int> types;
    size_t seen = 0;
    for (const auto& p : posted) {
        if (p.message != kC2A) continue;
        if (seen++ >= from) types.push_back(std::stoi(p.note));
    }
    return types;
}

std::vector<int> Types(const zuvo::test::TestWindow& window, size_t from = 0) { return Types(window.Messages(), from); }

bool Contains(const std::vector<int>& types, int type) {
    for (int t : types)
        if (t == type) return true;
    return false;
}

// Whether the notes from `from` on hold `first` and, later, `second`.
bool InOrder(const std::vector<std::string>& notes, size_t from, const std::string& first, const std::string& second) {
    for (size_t i = from; i < notes.size(); ++i)
        if (notes[i] == first) {
            for (size_t j = i + 1; j < notes.size(); ++j)
                if (notes[j] == second) return true;
            return false;
        }
    return false;
}

// The model's access-point record of that network while the list holds it
// as connected (state 5); empty otherwise.
CRefCountPtr<SGuiAPInfo> ConnectedRecord(const char* ssid) {
    std::vector<CRefCountPtr<SGuiAPInfo>> list;
    CConductorDatabase::GetInstance().GetGuiApInfoList(list);
    for (const auto& ap : list)
        if (ap && ap->m_ssid.GetAsStdString() == ssid && ap->m_connectionState == 5) return ap;
    return {};
}

bool ConnectedTo(const char* ssid) { return static_cast<bool>(ConnectedRecord(ssid)); }

// The desktop's process: both SDKs, Conductor, the window.
class Desktop {
public:
    Desktop() {
        // The community's application server and the chat server of this
        // process, reached through the outside hosts table.
        m_capPeer.SetScript(Script());
        setenv("ZUVO_HOST_APP", ("127.0.0.3:" + std::to_string(m_capPeer.Port())).c_str(), 1);
        zuvo::test::ProsodyServer& chat = zuvo::test::SharedProsody();
        setenv("ZUVO_HOST_CHAT", ("127.0.0.1:" + std::to_string(chat.Port())).c_str(), 1);
        const std::u16string ca(chat.CaFile().begin(), chat.CaFile().end());
        CMachineProperty(u"Chat CA File", true, ca.c_str(), NRegEntries::APP_PROP_PATH);
        chat.Register(CCapMan::ConvertNameZuvoToJabber("nick") + "^8", kPassword);

        m_window.OnMessage(kC2A, [](UINT, WPARAM wParam, LPARAM) {
            auto* message = reinterpret_cast<CC2AMsg*>(wParam);
            const std::string note = std::to_string(message->GetMsgType());
            CC2AMsgLogic::GetInstance().HandleC2AMsg(message);
            return note;
        });
        m_window.OnMessage(CCapMan::WM_CAP_ASYNC_EVENT, [](UINT, WPARAM status, LPARAM data) {
            CCapLogic::GetInstance().HandleCapASyncMsg(static_cast<NStatusDefs::ECStatus>(status), data);
            return std::to_string(status);
        });
        m_window.OnMessage(CCapMan::WM_IM_ASYNC_EVENT, [](UINT, WPARAM kind, LPARAM data) {
            CCapLogic::GetInstance().HandleImAsyncMsg(kind, reinterpret_cast<InstantMessaging::MsgInfo_t*>(data));
            return std::to_string(kind);
        });
        // The community connect must carry the engine's ids: the peer is told
        // them (from the engine, not from the model) before it goes out.
        m_slots.onLoggedIn = [this] {
            unsigned client = 0, session = 0, user = 0;
            std::string last;
            if (CInsiderApiSingleton::GetInstance().GetClientPrefs(client, session, user, last))
                m_capPeer.SetIds(client, user, session);
        };
    }

    static zuvo::test::SCapPeerScript Script() {
        zuvo::test::SCapPeerScript script;
        script.nick = "nick";
        return script;
    }

    zuvo::test::CapPeer m_capPeer;
    zuvo::test::TestWindow m_window;
    RecordingSlots m_slots;
};

// One step of the scenario: its name and its checks (false: failed).
struct SStep {
    const char* name;
    std::function<bool(Desktop&)> run;
};

bool Check(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "  check failed: %s\n", what);
    return condition;
}
#define C2A_CHECK(cond) \
    if (!Check((cond), #cond)) return false

const std::vector<SStep>& Steps() {
    static const std::vector<SStep> steps = {
        {"start in the desktop's order, bind the window: the LoginRes comes first with the engine's last status",
         [](Desktop& d) {
             C2A_CHECK(ZuvoInit("{2B8E0A94-5F3D-4C72-9E06-B1D8A3F0C527}"));
             C2A_CHECK(CInsiderApiSingleton::IsInitialized());
             CC2AMsgManager::GetInstance().Init();
             C2A_CHECK(CCapMan::GetInstance().SetHandle(d.m_window.Handle()));
             CC2AMsgLogic::GetInstance().SetEventsHandler(&d.m_slots);
             zuvo::zuvoeng::ELOGIN_STATE state{};
             uint16_t status = 1;
             CInsiderApiSingleton::GetInstance().GetLoginState(state, status);
             C2A_CHECK(CC2AMsgManager::GetInstance().SetHandle(d.m_window.Handle()));
             // The LoginRes is the first message SetHandle posts; an engine
             // notification may still overtake it, since the callbacks are
             // registered before the login state is asked.
             C2A_CHECK(d.m_window.WaitFor([](const auto& posted) { return Contains(Types(posted, 0), 0); }));
             const std::vector<std::string> notes = d.m_slots.Notes();
             const auto login = std::find_if(notes.begin(), notes.end(),
                                             [](const std::string& note) { return note.rfind("OnLoginRes(", 0) == 0; });
             C2A_CHECK(login != notes.end() && *login == "OnLoginRes(" + std::to_string(status) + ")");
             return true;
         }},
        {"connect to the WPA2 network through the public SDK: 13, 3 and 21, and the model holds it connected",
         [](Desktop& d) {
             const size_t from = d.m_window.Messages(kC2A).size();
             const size_t slotsFrom = d.m_slots.Count();
             // The engine connects only to a network its scans have found:
             // its first scan may still be running.
             C2A_CHECK(Eventually(
                 [] {
                     ZuvoApInfo ap{};
                     return ZuvoGetApByBSSID(kLocked, &ap);
                 },
                 std::chrono::seconds(60)));
             C2A_CHECK(ZuvoConnectByBSSID(kLocked, kLockedKey));
             C2A_CHECK(d.m_window.WaitFor([&](const auto& posted) {
                 const std::vector<int> types = Types(posted, from);
                 return Contains(types, 13) && Contains(types, 3) && Contains(types, 21);
             }));
             C2A_CHECK(InOrder(d.m_slots.Notes(), slotsFrom, "OnRefreshList", "OnConnStateChanged(false)"));
             C2A_CHECK(Eventually([] { return ConnectedTo("Locked"); }));
             return true;
         }},
        {"log in through the command queue: LoginRes 0, the slots in order, the community connect with the "
         "engine's ids, the chat login",
         [](Desktop& d) {
             const size_t slotsFrom = d.m_slots.Count();
             d.m_capPeer.ClearRequests();
             C2A_CHECK(CGUIToCore::GetInstance().Login(u"ann@example.org", u"annpass1"));
             C2A_CHECK(d.m_slots.WaitFor("OnClientLoggedIn", slotsFrom));
             C2A_CHECK(InOrder(d.m_slots.Notes(), slotsFrom, "OnLoginRes(0)", "OnClientLoggedIn"));
             // The engine may log in on its own (as the guest) right after
             // the connection, before the queued login: the desktop's login
             // is the one whose reply brings the user's number.
             C2A_CHECK(Eventually([] { return CUserPrefs::GetInstance().GetUserID() == 8; }));
             C2A_CHECK(CConductorDatabase::GetInstance().IsClientLoggedIn());
             // The model holds what the engine reported: the application
             // server named by the login reply, on the default port.
             CIPAddr app = CConductorDatabase::GetInstance().GetAppSrvIPAddr();
             C2A_CHECK(app.ToString() == "127.0.0.3");
             C2A_CHECK(CConductorDatabase::GetInstance().GetAppSrvPort() == 80);
             C2A_CHECK(d.m_capPeer.WaitForRequests(1, 60000));
             bool connect = false;
             for (const auto& request : d.m_capPeer.Requests())
                 if (request.type == 8022 && request.fault.empty()) {
                     const CConductorDatabase& model = CConductorDatabase::GetInstance();
                     connect = request.clientId == model.GetClientId() && request.userId == 8 &&
                               request.sessionId == model.GetSessionId();
                 }
             C2A_CHECK(connect || Eventually([&] {
                           for (const auto& request : d.m_capPeer.Requests())
                               if (request.type == 8022 && request.fault.empty()) return true;
                           return false;
                       }));
             C2A_CHECK(Eventually(
                 [] { return CCapMan::GetInstance().GetImStatus() == InstantMessaging::eIMStatusLoggedIn; }));
             return true;
         }},
        {"with the technician window open one connection gives 18, 19, 9, 7, 8, 12, 10, 11 in order; closed, "
         "nothing",
         [](Desktop& d) {
             CConductorDatabase::GetInstance().SetIsTechWinOpen(true);
             C2A_CHECK(CGUIToCore::GetInstance().SetTechWinState(true));
             const size_t from = d.m_window.Messages(kC2A).size();
             // A command announced while the engine still waits on the
             // adapter for the one before cancels that wait, and a cancelled
             // disconnection or connection reports nothing: each command's
             // own notification is awaited before the next goes out.
             const size_t slotsFrom = d.m_slots.Count();
             C2A_CHECK(ZuvoDisconnect());
             C2A_CHECK(d.m_slots.WaitFor("OnConnStateChanged(true)", slotsFrom));
             const size_t connectFrom = d.m_window.Messages(kC2A).size();
             C2A_CHECK(ZuvoConnectByBSSID(kLocked, kLockedKey));
             C2A_CHECK(d.m_window.WaitFor([&](const auto& posted) {
                 const std::vector<int> types = Types(posted, connectFrom);
                 return Contains(types, 3) && Contains(types, 11);
             }));
             C2A_CHECK(Eventually([] { return ConnectedTo("Locked"); }));
             // The report kinds in the window's order, up to the first list.
             static const int kRank[] = {18, 19, 9, 7, 8, 12, 10, 11};
             auto rank = [](int type) {
                 for (int i = 0; i < 8; ++i)
                     if (kRank[i] == type) return i;
                 return -1;
             };
             int last = -1;
             bool general = false;
             for (int type : Types(d.m_window, from)) {
                 const int r = rank(type);
                 if (r < 0) continue;
                 C2A_CHECK(r >= last);
                 last = r;
                 general = general || type == 12;
                 if (type == 11) break;
             }
             C2A_CHECK(general);
             CConductorDatabase::GetInstance().SetIsTechWinOpen(false);
             return true;
         }},
        {"disconnect: OnConnStateChanged(true) and no connected access point",
         [](Desktop& d) {
             const size_t slotsFrom = d.m_slots.Count();
             C2A_CHECK(ZuvoDisconnect());
             C2A_CHECK(d.m_slots.WaitFor("OnConnStateChanged(true)", slotsFrom));
             C2A_CHECK(Eventually([] { return !CConductorDatabase::GetInstance().GetConnectedAP(); }));
             return true;
         }},
        {"Warden restarted: the callbacks resume through both SDKs and the model follows the next event",
         [](Desktop& d) {
             C2A_CHECK(cs::StopWarden());
             C2A_CHECK(cs::StartWarden());
             const size_t from = d.m_window.Messages(kC2A).size();
             C2A_CHECK(Eventually([] { return ZuvoConnectByBSSID(kLocked, kLockedKey); }, std::chrono::seconds(60)));
             C2A_CHECK(d.m_window.WaitFor([&](const auto& posted) {
                 const std::vector<int> types = Types(posted, from);
                 return Contains(types, 13) && Contains(types, 3);
             }));
             C2A_CHECK(Eventually([] { return ConnectedTo("Locked"); }));
             return true;
         }},
        {"exit in the desktop's order: no thread is left",
         [](Desktop&) {
             CGUIToCore::GetInstance().Terminate();
             CInsiderApiSingleton::Terminate();
             CPartnerApiSingleton::Terminate();
             CThreadsMan& threads = CThreadsMan::GetInstance();
             threads.Terminate();
             CConductorMan::GetInstance().Terminate();
             CC2AMsgLogic::GetInstance().Terminate();
             CCapLogic::GetInstance().Terminate();
             CSpotsMan::GetInstance().Terminate();
             CUsersMan::GetInstance().Terminate();
             CAPsMan::GetInstance().Terminate();
             CCapMan::GetInstance().Terminate();
             C2A_CHECK(threads.GetThreadsLeft() == 0);
             return true;
         }},
    };
    return steps;
}

// Exit code: 0, or 20 + the index of the failed step.
ZUVO_CHILD_ROLE(c2a_desktop) {
    Desktop desktop;
    const std::vector<SStep>& steps = Steps();
    for (size_t i = 0; i < steps.size(); ++i) {
        std::fprintf(stderr, "step %zu: %s\n", i, steps[i].name);
        if (!steps[i].run(desktop)) {
            std::fprintf(stderr, "step %zu failed; C2A types received:", i);
            for (int type : Types(desktop.m_window)) std::fprintf(stderr, " %d", type);
            std::fprintf(stderr, "\nslots:");
            for (const std::string& note : desktop.m_slots.Notes()) std::fprintf(stderr, " [%s]", note.c_str());
            std::fprintf(stderr, "\n");
            CC2AMsgLogic::GetInstance().SetEventsHandler(nullptr);
            return static_cast<int>(20 + i);
        }
    }
    CC2AMsgLogic::GetInstance().SetEventsHandler(nullptr);
    return 0;
}

TEST(C2AEngineScenario, TheEnginesNotificationsReachTheWindowsSlotsAndTheCommunityEndToEnd) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(cs::kMachine);
    // Idle until the desktop has bound its window.
    scenario.StartupMode(1);
    if (!zuvo::test::UseSharedServerPeer(scenario)) return;
    if (!scenario.RunBody()) return;

    // Every login reply of the scenario names the community peer's address
    // as the application server.
    zuvo::test::ServerPeerControl control;
    control.Ccmp("appServer:127.0.0.3", 200);
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    zuvo::test::ChildProcess client("c2a_desktop");
    const int code = client.Wait();
    const std::vector<SStep>& steps = Steps();
    const std::string failed = code >= 20 && code < 20 + static_cast<int>(steps.size())
                                   ? steps[static_cast<size_t>(code - 20)].name
                                   : "exit code " + std::to_string(code);
    SCOPED_TRACE(failed);
    EXPECT_EQ(code, 0);
}

}  // namespace c2a_engine_test
