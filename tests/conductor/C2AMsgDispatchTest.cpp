// The C2A dispatcher without the engine: the table over every type with a
// recording handler, the login result's effects, and no handler.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "C2ASlotRecorder.h"
#include "CC2AMsg.h"
#include "CC2AMsgLogic.h"
#include "CCapMan.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "MachineRootFixture.h"

namespace c2a_dispatch_test {

// Notes each slot and each message's deletion, in order. A slot given the
// message notes whether it is the one dispatched, then reads its type while
// it is handed over (a freed message shows there under ASan); a login
// result notes whether the model had the client logged in when its slot ran.
class RecordingHandler : public zuvo::test::C2ASlotRecorder {
public:
    CC2AMsg* expected = nullptr;

protected:
    std::string Detail(const zuvo::test::SC2ASlotCall& call) override {
        if (call.slot == zuvo::test::EC2ASlot::OnLoginRes)
            return CConductorDatabase::GetInstance().IsClientLoggedIn() ? " logged-in" : "";
        if (call.message) return call.message == expected ? "(message)" : "(another)";
        return {};
    }
    void Slot(const zuvo::test::SC2ASlotCall& call) override {
        C2ASlotRecorder::Slot(call);
        if (call.message) Note("type " + std::to_string(call.message->GetMsgType()));
    }
};

// Where the notifications note their deletion.
RecordingHandler* g_recorder = nullptr;

// A notification that notes its own deletion.
class NotedMsg : public CC2AMsg {
public:
    NotedMsg(WORD type, WORD status) : CC2AMsg(static_cast<EC2AMsgType>(type), status) {}
    ~NotedMsg() override {
        if (g_recorder) g_recorder->Note("deleted");
    }
};

class C2ADispatch : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        g_recorder = &m_handler;
        CC2AMsgLogic::GetInstance().SetEventsHandler(&m_handler);
    }
    void TearDown() override {
        CC2AMsgLogic::GetInstance().SetEventsHandler(nullptr);
        g_recorder = nullptr;
        CConductorDatabase::GetInstance().SetClientLoggedIn(false);
        CUserPrefs::GetInstance().SetUserName(u"");
    }
    // The notes of one dispatch.
    std::vector<std::string> Dispatch(WORD type, WORD status) {
        const size_t from = m_handler.Count();
        auto* message = new NotedMsg(type, status);
        m_handler.expected = message;
        CC2AMsgLogic::GetInstance().HandleC2AMsg(message);
        const std::vector<std::string> notes = m_handler.Notes();
        return {notes.begin() + static_cast<std::ptrdiff_t>(from), notes.end()};
    }

    RecordingHandler m_handler;
};

TEST_F(C2ADispatch, EachTypeCallsItsSlotsInOrderThenDeletesTheMessageOnce) {
    using Calls = std::vector<std::string>;
    auto with = [](const std::string& slot, WORD type) {
        return Calls{slot + "(message)", "type " + std::to_string(type), "deleted"};
    };
    struct Case {
        WORD type;
        WORD status;
        Calls calls;
    };
    const Case cases[] = {
        {1, 0, {"OnRefreshList", "OnConnStateChanged(false)", "deleted"}},
        {2, 7, {"OnPassRetRes(7)", "deleted"}},
        {3, 0, {"OnRefreshList", "OnConnStateChanged(false)", "deleted"}},
        {4, 0, {"OnConnStateChanged(true)", "deleted"}},
        {5, 0, with("OnOpenBrowser", 5)},
        {6, 0, with("OnVerUpdateReq", 6)},
        {7, 0, with("OnCCMPReport", 7)},
        {8, 0, with("OnServerResReport", 8)},
        {9, 0, with("OnDrvResReport", 9)},
        {10, 0, with("OnAPReport", 10)},
        {11, 0, with("OnAutoConnectReport", 11)},
        {12, 0, with("OnGeneralReport", 12)},
        {13, 0, {"OnConnStateChanged(false)", "deleted"}},
        // Never built by the relay, still dispatched.
        {14, 0, {"OnAskGotoOptimize", "deleted"}},
        {15, 0, {"OnRoamFailed", "deleted"}},
        {16, 0, {"OnCaptiveFound", "deleted"}},
        {17, 0, with("OnAutoLogin", 17)},
        {18, 0, with("OnWebCheckReport", 18)},
        {19, 0, with("OnDownloadReport", 19)},
        {20, 0, {"deleted"}},
        {21, 0, {"OnRefreshList", "OnConnStateChanged(false)", "deleted"}},
        {22, 0, {"OnConnectionModeChanged", "deleted"}},
        {23, 0, with("OnShowDisclaimer", 23)},
        {24, 0, with("OnPremiumNotification", 24)},
        {25, 0, with("OnPremiumStatusChange", 25)},
        {26, 0, {"deleted"}},
        {0xFFFF, 0, {"deleted"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Dispatch(c.type, c.status), c.calls) << "type " << c.type;
}

TEST_F(C2ADispatch, ALoginResultSetsTheModelAndTheProfileBeforeTheWindowHearsOfIt) {
    // A failed login: the guest's profile first, then the window; no
    // community connect.
    CUserPrefs::GetInstance().SetUserName(u"ann@example.org");
    EXPECT_EQ(Dispatch(0, 18), (std::vector<std::string>{"OnLoginRes(18)", "deleted"}));
    EXPECT_TRUE(CUserPrefs::GetInstance().IsGuest());
    EXPECT_FALSE(CConductorDatabase::GetInstance().IsClientLoggedIn());
    EXPECT_TRUE(CCapMan::GetInstance().IsQEmpty());

    // A login: logged in before the window hears of it. The community
    // connect that follows is the end-to-end scenario's to see (its request
    // leaves the queue at once for the community's sending thread).
    EXPECT_EQ(Dispatch(0, 0), (std::vector<std::string>{"OnLoginRes(0) logged-in", "OnClientLoggedIn", "deleted"}));
}

TEST_F(C2ADispatch, WithoutAHandlerEachMessageIsOnlyDeleted) {
    CC2AMsgLogic::GetInstance().SetEventsHandler(nullptr);
    for (WORD type : {WORD{0}, WORD{4}, WORD{10}, WORD{25}, WORD{26}})
        EXPECT_EQ(Dispatch(type, 0), std::vector<std::string>{"deleted"}) << "type " << type;
    EXPECT_FALSE(CConductorDatabase::GetInstance().IsClientLoggedIn());
    CC2AMsgLogic::GetInstance().HandleC2AMsg(nullptr);
}

}  // namespace c2a_dispatch_test
