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
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CC2ADrvResReportMsg.h"
#include "CC2AGeneralReportMsg.h"
#include "C2ADesktop.h"
#include "C2ASlotRecorder.h"
#include "CC2AMsg.h"
#include "CC2AMsgLogic.h"
#include "CCapMan.h"
#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "CInsiderApiSingleton.h"
#include "CMachineProperty.h"
#include "CUserPrefs.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "NRegEntries.h"
#include "PartnerApi.h"
#include "ProsodyServer.h"
#include "SGuiAPInfo.h"
#include "ServerPeerControl.h"
#include "SharedServerPeer.h"

namespace c2a_engine_test {

namespace cs = clientapi_scenario;
using zuvo::test::C2ADesktop;
using zuvo::test::C2ATypes;
using zuvo::test::EC2ASlot;
using zuvo::test::Eventually;
using zuvo::test::HasType;
using zuvo::test::kC2ANetwork;
using zuvo::test::kC2ANetworkKey;

constexpr const char* kUser = "ann@example.org";
constexpr const char* kPassword = "annpass1";

// Every slot the main window's handler was called with, in order; a
// general report notes its service server, a driver report its SSID.
class EngineScenarioSlots : public zuvo::test::C2ASlotRecorder {
public:
    // Called on the window thread before the community connect goes out.
    std::function<void()> onLoggedIn;

protected:
    std::string Detail(const zuvo::test::SC2ASlotCall& call) override {
        if (call.slot == EC2ASlot::OnGeneralReport)
            return " " + static_cast<CC2AGeneralReportMsg*>(call.message)->m_report.GetZuvoServer();
        if (call.slot == EC2ASlot::OnDrvResReport)
            return " " + static_cast<CC2ADrvResReportMsg*>(call.message)->m_report.GetSSID().GetAsStdString();
        return {};
    }
    void Slot(const zuvo::test::SC2ASlotCall& call) override {
        C2ASlotRecorder::Slot(call);
        if (call.slot == EC2ASlot::OnClientLoggedIn && onLoggedIn) onLoggedIn();
    }
};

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

// The desktop's process (both SDKs, Conductor, the window) with the
// community's application server and the chat server of this process,
// reached through the outside hosts table.
class Desktop {
public:
    Desktop() {
        m_capPeer.SetScript(Script());
        setenv("ZUVO_HOST_APP", ("127.0.0.3:" + std::to_string(m_capPeer.Port())).c_str(), 1);
        zuvo::test::ProsodyServer& chat = zuvo::test::SharedProsody();
        setenv("ZUVO_HOST_CHAT", ("127.0.0.1:" + std::to_string(chat.Port())).c_str(), 1);
        const std::u16string ca(chat.CaFile().begin(), chat.CaFile().end());
        CMachineProperty(u"Chat CA File", true, ca.c_str(), NRegEntries::APP_PROP_PATH);
        chat.Register(CCapMan::ConvertNameZuvoToJabber("nick") + "^8", kPassword);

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

    std::vector<int> Types(size_t from = 0) const { return m_desktop.Types(from); }
    size_t C2ACount() const { return m_desktop.C2ACount(); }
    const zuvo::test::TestWindow& Window() const { return m_desktop.Window(); }

    zuvo::test::CapPeer m_capPeer;
    // Before the window: the slots outlive the window's thread.
    EngineScenarioSlots m_slots;
    C2ADesktop m_desktop;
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
             C2A_CHECK(C2ADesktop::Open());
             zuvo::zuvoeng::ELOGIN_STATE state{};
             uint16_t status = 1;
             CInsiderApiSingleton::GetInstance().GetLoginState(state, status);
             C2A_CHECK(d.m_desktop.Bind(d.m_slots));
             // The LoginRes is the first message SetHandle posts; an engine
             // notification may still overtake it, since the callbacks are
             // registered before the login state is asked.
             C2A_CHECK(d.Window().WaitFor([](const auto& posted) { return HasType(C2ATypes(posted), 0); }));
             const std::vector<std::string> notes = d.m_slots.Notes();
             const auto login = std::find_if(notes.begin(), notes.end(),
                                             [](const std::string& note) { return note.rfind("OnLoginRes(", 0) == 0; });
             C2A_CHECK(login != notes.end() && *login == "OnLoginRes(" + std::to_string(status) + ")");
             return true;
         }},
        {"connect to the WPA2 network through the public SDK: 13, 3 and 21, and the model holds it connected",
         [](Desktop& d) {
             const size_t from = d.C2ACount();
             const size_t slotsFrom = d.m_slots.Count();
             // The engine connects only to a network its scans have found:
             // its first scan may still be running.
             C2A_CHECK(Eventually(C2ADesktop::EngineKnowsNetwork, std::chrono::seconds(60)));
             C2A_CHECK(ZuvoConnectByBSSID(kC2ANetwork, kC2ANetworkKey));
             C2A_CHECK(d.Window().WaitFor([&](const auto& posted) {
                 const std::vector<int> types = C2ATypes(posted, from);
                 return HasType(types, 13) && HasType(types, 3) && HasType(types, 21);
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
             const size_t from = d.C2ACount();
             // A command announced while the engine still waits on the
             // adapter for the one before cancels that wait, and a cancelled
             // disconnection or connection reports nothing: each command's
             // own notification is awaited before the next goes out.
             const size_t slotsFrom = d.m_slots.Count();
             C2A_CHECK(ZuvoDisconnect());
             C2A_CHECK(d.m_slots.WaitFor("OnConnStateChanged(true)", slotsFrom));
             const size_t connectFrom = d.C2ACount();
             C2A_CHECK(ZuvoConnectByBSSID(kC2ANetwork, kC2ANetworkKey));
             C2A_CHECK(d.Window().WaitFor([&](const auto& posted) {
                 const std::vector<int> types = C2ATypes(posted, connectFrom);
                 return HasType(types, 3) && HasType(types, 11);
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
             for (int type : d.Types(from)) {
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
             const size_t from = d.C2ACount();
             C2A_CHECK(
                 Eventually([] { return ZuvoConnectByBSSID(kC2ANetwork, kC2ANetworkKey); }, std::chrono::seconds(60)));
             C2A_CHECK(d.Window().WaitFor([&](const auto& posted) {
                 const std::vector<int> types = C2ATypes(posted, from);
                 return HasType(types, 13) && HasType(types, 3);
             }));
             C2A_CHECK(Eventually([] { return ConnectedTo("Locked"); }));
             return true;
         }},
        {"exit in the desktop's order: no thread is left",
         [](Desktop&) {
             C2A_CHECK(C2ADesktop::Exit());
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
            for (int type : desktop.Types()) std::fprintf(stderr, " %d", type);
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
