// The engine callback relay without the engine: the windows it refuses to
// bind, the premium flag taken from the first status only, the technician
// report's conversion, and the notifications it builds from odd input. The
// SDKs answer no query here (no service runs), so the model keeps its
// values except for what the callbacks are given.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "C2AMsgManagerTestAccess.h"
#include "CC2AAPReportMsg.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADownloadReportMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AGeneralReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AMsg.h"
#include "CC2AMsgManager.h"
#include "CC2APremiumNotificationMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CC2AVersionUpdateReqMsg.h"
#include "CConductorDatabase.h"
#include "ChildProcess.h"
#include "ForeignWindow.h"
#include "IEventsHandler.h"
#include "MachineRootFixture.h"
#include "TestWindow.h"
#include "platform/Sync.h"
#include "platform/ui/User.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace c2a_relay_test {

namespace ze = zuvo::zuvoeng;
using zuvo::test::TestWindow;
constexpr UINT kC2A = IEventsHandler::kEngineEventMessage;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The type and what the test compares of each notification.
std::string Describe(const CC2AMsg* message) {
    std::string note = std::to_string(message->GetMsgType());
    if (auto* m = dynamic_cast<const CC2ADrvResReportMsg*>(message))
        note += " state " + std::to_string(m->m_report.GetReportType()) + " status " +
                std::to_string(m->m_report.GetStatus()) + " ssid " + m->m_report.GetSSID().GetAsStdString() +
                " details " + Narrow(m->m_report.GetDetails().c_str());
    else if (auto* m = dynamic_cast<const CC2ACCMPReportMsg*>(message))
        note += " state " + std::to_string(m->m_report.GetState()) + " result " +
                std::to_string(m->m_report.GetResult());
    else if (auto* m = dynamic_cast<const CC2AServerResReportMsg*>(message))
        note += " kind " + std::to_string(m->m_report.GetReportType()) + " data " +
                std::to_string(m->m_report.GetData());
    else if (auto* m = dynamic_cast<const CC2AHTTPReportMsg*>(message))
        note += " " + Narrow(m->m_report.GetDescription()) + " at " + Narrow(m->m_report.GetTime());
    else if (auto* m = dynamic_cast<const CC2ADownloadReportMsg*>(message))
        note += " " + Narrow(m->m_report.GetDescription()) + " at " + Narrow(m->m_report.GetTime());
    else if (auto* m = dynamic_cast<const CC2AGeneralReportMsg*>(message))
        note += " " + m->m_report.GetZuvoServer() + " partitions " +
                std::to_string(m->m_report.GetVerifiedPartitionsVec().size()) + " roam " +
                std::to_string(m->m_report.GetRoamTime());
    else if (auto* m = dynamic_cast<const CC2AAPReportMsg*>(message))
        note += " aps " + std::to_string(m->m_report.m_list.size());
    else if (auto* m = dynamic_cast<const CC2AVersionUpdateReqMsg*>(message))
        note += " flag " + std::to_string(m->GetFlag());
    else if (auto* m = dynamic_cast<const CC2APremiumNotificationMsg*>(message))
        note += " kind " + std::to_string(m->GetNotificationType());
    else note += " status " + std::to_string(message->GetStatus());
    return note;
}

// A window of the test on which each notification is noted and freed.
class RelayWindow : public TestWindow {
public:
    RelayWindow() {
        OnMessage(kC2A, [](UINT, WPARAM wParam, LPARAM) {
            std::unique_ptr<CC2AMsg> message(reinterpret_cast<CC2AMsg*>(wParam));
            return Describe(message.get());
        });
    }
    std::vector<std::string> Notes() const {
        std::vector<std::string> out;
        for (const Posted& posted : Messages(kC2A)) out.push_back(posted.note);
        return out;
    }
    // Posts a marker through the relay and waits for it: everything the
    // relay posted before it has then arrived.
    bool Settle() {
        const size_t before = Messages(kC2A).size();
        CC2AMsgManagerTestAccess::PasswordRetrieved(kMarker);
        return WaitFor([before](const std::vector<Posted>& posted) {
            size_t seen = 0;
            for (const Posted& p : posted) {
                if (p.message != kC2A) continue;
                if (seen++ >= before && p.note == kMarkerNote) return true;
            }
            return false;
        });
    }
    // The notes without the markers.
    std::vector<std::string> NotesBeforeMarker() const {
        std::vector<std::string> out;
        for (const std::string& note : Notes())
            if (note != kMarkerNote) out.push_back(note);
        return out;
    }

private:
    static constexpr uint16_t kMarker = 4242;
    static constexpr const char* kMarkerNote = "2 status 4242";
};

class C2ARelay : public zuvo::test::MachineRootTest {};

TEST_F(C2ARelay, NoWindowOrAnotherProcesssWindowIsNotBoundAndItsLoginResultIsDeleted) {
    CC2AMsgManager& relay = CC2AMsgManager::GetInstance();
    // The LoginRes built for each refused window is freed at once (ASan).
    EXPECT_FALSE(relay.SetHandle(nullptr));

    zuvo::test::ForeignWindow foreign(m_root.Path());
    ASSERT_NE(foreign.Handle(), nullptr);
    EXPECT_TRUE(IsWindow(foreign.Handle()));  // seen across processes
    EXPECT_FALSE(relay.SetHandle(foreign.Handle()));
    // Nothing reaches the foreign window afterwards either.
    CC2AMsgManagerTestAccess::PasswordRetrieved(1);
    EXPECT_EQ(foreign.Close(), 0);
}

TEST_F(C2ARelay, ABoundWindowGetsTheLoginResultFirstAndAGoneWindowNothing) {
    {
        RelayWindow window;
        ASSERT_TRUE(CC2AMsgManager::GetInstance().SetHandle(window.Handle()));
        ASSERT_TRUE(window.Settle());
        // No engine answers: the failed query reads as a failed login.
        EXPECT_EQ(window.NotesBeforeMarker(), std::vector<std::string>{"0 status 1"});
    }
    // The window is gone: what the relay builds now is freed by it (ASan).
    CC2AMsgManagerTestAccess::PasswordRetrieved(3);
    CC2AMsgManagerTestAccess::SetEvent(nullptr);
}

TEST_F(C2ARelay, TheTechnicianReportBecomesOneNotificationPerEntryInTheWindowsOrder) {
    ze::CTechWinHTTPReport http;
    http.SetDescription("GET http://portal.example/");
    http.SetTime("10:00:01");
    ze::CTechWinDownloadReport download;
    download.SetDescription("list");
    download.SetTime("10:00:02");
    ze::CTechWinDriverReport driver;
    driver.SetReportType(0x1203);  // the low byte is the state
    driver.SetStatus(0x70007);     // the low 16 bits are the status
    driver.SetSsid("HomeNet");
    driver.SetDetails("assoc");
    ze::CTechWinProtocolReport protocol;
    protocol.SetReportType(0x105);
    protocol.SetResult(200);
    ze::CTechWinServerReport server;
    server.SetReportType(0x202);
    server.SetData(99);
    ze::CTechWinGeneralReport general;
    general.SetZuvoServer("127.0.0.2");
    ze::CPartitionInfo partition;
    partition.SetPid(7);
    partition.SetSize(3);
    general.SetVerifiedPartitionInfoVec({partition, partition});
    ze::CTechWinApReport ap;
    ap.SetSsid("HomeNet");

    ze::CTechWinReport full;
    full.SetHttpReportVec({http});
    full.SetDownloadReportVec({download});
    full.SetDriverReportVec({driver});
    full.SetProtocolReportVec({protocol});
    full.SetServerReportVec({server});
    full.SetGeneralReport(general);
    full.SetApReportVec({ap, ap});
    ze::CTechWinReport noAps = full;
    noAps.SetApReportVec({});
    ze::CTechWinReport empty;
    ze::CTechWinGeneralReport roamed;
    roamed.SetRoamTime(4321);
    ze::CTechWinReport afterRoam;
    afterRoam.SetGeneralReport(roamed);

    struct Case {
        const char* name;
        bool open;
        const ze::CTechWinReport* report;
        std::vector<std::string> notes;
    };
    const std::vector<std::string> head = {
        "18 GET http://portal.example/ at 10:00:01",
        "19 list at 10:00:02",
        "9 state 3 status 7 ssid HomeNet details assoc",
        "7 state 5 result 200",
        "8 kind 2 data 99",
        "12 127.0.0.2 partitions 2 roam 0",
    };
    std::vector<std::string> withAps = head;
    withAps.push_back("10 aps 2");
    // Without the engine the auto-connect list is not known: no type 11.
    const Case cases[] = {
        {"full", true, &full, withAps},
        {"no access points", true, &noAps, head},
        {"nothing but the general page", true, &empty, {"12  partitions 0 roam 0"}},
        {"the last roam's time", true, &afterRoam, {"12  partitions 0 roam 4321"}},
        {"window closed", false, &full, {}},
    };
    RelayWindow window;
    ASSERT_TRUE(CC2AMsgManager::GetInstance().SetHandle(window.Handle()));
    ASSERT_TRUE(window.Settle());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = window.NotesBeforeMarker().size();
        CConductorDatabase::GetInstance().SetIsTechWinOpen(c.open);
        CC2AMsgManagerTestAccess::TechWin(*c.report);
        ASSERT_TRUE(window.Settle());
        std::vector<std::string> notes = window.NotesBeforeMarker();
        notes.erase(notes.begin(), notes.begin() + static_cast<long>(before));
        EXPECT_EQ(notes, c.notes);
    }
    CConductorDatabase::GetInstance().SetIsTechWinOpen(false);
}

TEST_F(C2ARelay, OddEngineValuesArePostedAsTheWindowKnowsThemOrNotAtAll) {
    RelayWindow window;
    ASSERT_TRUE(CC2AMsgManager::GetInstance().SetHandle(window.Handle()));
    ASSERT_TRUE(window.Settle());
    const size_t before = window.NotesBeforeMarker().size();
    for (int kind : {0, 1, 3, 4, -1})
        CC2AMsgManagerTestAccess::VersionUpdate(static_cast<ze::ECLIENT_VERSION_UPDATE>(kind));
    for (int kind : {0, 1, 2}) CC2AMsgManagerTestAccess::Premium(u"Cafe", static_cast<ze::EPREMIUM_NOTIFICATION>(kind));
    ASSERT_TRUE(window.Settle());
    std::vector<std::string> notes = window.NotesBeforeMarker();
    notes.erase(notes.begin(), notes.begin() + static_cast<long>(before));
    EXPECT_EQ(notes, (std::vector<std::string>{"6 flag 0", "6 flag 1", "6 flag 3", "6 flag 0", "6 flag 0", "24 kind 0",
                                               "24 kind 1"}));
}

TEST_F(C2ARelay, ConnectionModesSetTheModelsThreeFlags) {
    struct Case {
        eZuvoConnectionMode mode;
        bool manual, disconnected, idle;
    };
    const Case cases[] = {
        {ZUVO_CONNECTION_MODE_DISCONNECTED, true, true, false},
        {ZUVO_CONNECTION_MODE_IDLE, true, false, true},
        {ZUVO_CONNECTION_MODE_MANUAL, true, false, false},
        {ZUVO_CONNECTION_MODE_AUTOMATIC, false, false, false},
    };
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    for (const Case& c : cases) {
        CC2AMsgManagerTestAccess::SetConnectionMode(c.mode);
        EXPECT_EQ(model.IsManualMode(), c.manual) << c.mode;
        EXPECT_EQ(model.IsDisconnectedMode(), c.disconnected) << c.mode;
        EXPECT_EQ(model.IsIdleMode(), c.idle) << c.mode;
    }
}

// The engine reports a mode again (a second disconnect, a restart): the GUI
// thread, reading the flags meanwhile, never sees the mode it is in give way
// to another, nor the disconnected or idle flag without the manual one.
TEST_F(C2ARelay, AModeReportedAgainReadsTheSameThroughoutWhileAnotherThreadLooks) {
    struct Case {
        eZuvoConnectionMode from, to;
    };
    const Case cases[] = {
        {ZUVO_CONNECTION_MODE_DISCONNECTED, ZUVO_CONNECTION_MODE_DISCONNECTED},
        {ZUVO_CONNECTION_MODE_IDLE, ZUVO_CONNECTION_MODE_IDLE},
        {ZUVO_CONNECTION_MODE_MANUAL, ZUVO_CONNECTION_MODE_MANUAL},
        {ZUVO_CONNECTION_MODE_AUTOMATIC, ZUVO_CONNECTION_MODE_DISCONNECTED},
        {ZUVO_CONNECTION_MODE_DISCONNECTED, ZUVO_CONNECTION_MODE_AUTOMATIC},
    };
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    for (const Case& c : cases) {
        CC2AMsgManagerTestAccess::SetConnectionMode(c.from);
        const bool stillManual = model.IsManualMode() && c.to != ZUVO_CONNECTION_MODE_AUTOMATIC;
        std::atomic<bool> reporting{true};
        std::thread engine([&] {
            for (int i = 0; i < 100000; ++i) CC2AMsgManagerTestAccess::SetConnectionMode(c.to);
            reporting = false;
        });
        int manualLost = 0, subModeAlone = 0;
        const auto sub = [&] { return model.IsDisconnectedMode() || model.IsIdleMode(); };
        while (reporting) {
            // A sub-mode seen on both sides of a look at the manual flag
            // was on all through that look.
            const bool subBefore = sub();
            const bool manual = model.IsManualMode();
            const bool subAfter = sub();
            if (stillManual && !manual) ++manualLost;
            if (subBefore && subAfter && !manual) ++subModeAlone;
        }
        engine.join();
        EXPECT_EQ(manualLost, 0) << c.from << " to " << c.to;
        EXPECT_EQ(subModeAlone, 0) << c.from << " to " << c.to;
    }
}

// The premium flag is the engine's only at the first status of the process;
// each role runs in a fresh process. Exit codes name the failed check.
ZUVO_CHILD_ROLE(c2a_premium_first_status) {
    const bool beforeWindow = args.at(0) == "before-window";
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    ZuvoStatus premium{};
    premium.premium_user = 1;
    ZuvoStatus ordinary{};
    std::unique_ptr<RelayWindow> window;
    auto bind = [&] {
        window = std::make_unique<RelayWindow>();
        return CC2AMsgManager::GetInstance().SetHandle(window->Handle());
    };
    // As during Init: no window yet, the type 25 built is freed unposted.
    if (beforeWindow) CC2AMsgManagerTestAccess::SetZuvoStatus(premium);
    if (!bind()) return 2;
    if (!beforeWindow) CC2AMsgManagerTestAccess::SetZuvoStatus(premium);
    if (!model.GetPremiumAccount()) return 3;
    // A later difference is the desktop's business: nothing is posted and
    // the model keeps its flag.
    CC2AMsgManagerTestAccess::SetZuvoStatus(ordinary);
    if (!model.GetPremiumAccount()) return 4;
    if (!window->Settle()) return 5;
    const std::vector<std::string> expected = beforeWindow ? std::vector<std::string>{"0 status 1"}
                                                           : std::vector<std::string>{"0 status 1", "25 status 0"};
    return window->NotesBeforeMarker() == expected ? 0 : 6;
}

TEST_F(C2ARelay, APremiumFlagDifferingAtTheFirstStatusIsPostedOncePerProcess) {
    for (const char* when : {"before-window", "after-window"}) {
        zuvo::test::ChildProcess child("c2a_premium_first_status", {when});
        EXPECT_EQ(child.Wait(), 0) << when;
    }
}

}  // namespace c2a_relay_test
