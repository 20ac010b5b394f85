// The C2A dispatcher without the engine: the table over every type with a
// recording handler, the login result's effects, and no handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CC2AMsg.h"
#include "CC2AMsgLogic.h"
#include "CCapMan.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "MachineRootFixture.h"

namespace c2a_dispatch_test {

// What the handler and the messages saw, in order.
std::vector<std::string>* g_calls = nullptr;

void Note(const std::string& call) {
    if (g_calls) g_calls->push_back(call);
}

// A notification that notes its own deletion.
class NotedMsg : public CC2AMsg {
public:
    NotedMsg(WORD type, WORD status) : CC2AMsg(static_cast<EC2AMsgType>(type), status) {}
    ~NotedMsg() override { Note("deleted"); }
};

// Notes each slot; a slot given the message checks that it is the one
// dispatched (and still alive: ASan).
class RecordingHandler : public IC2AMsgLogicHandler {
public:
    CC2AMsg* expected = nullptr;

    bool CheckVersionUpdate() override {
        Note("CheckVersionUpdate");
        return false;
    }
    void OnLoginRes(WORD status) override {
        Note("OnLoginRes(" + std::to_string(status) + ")" +
             (CConductorDatabase::GetInstance().IsClientLoggedIn() ? " logged-in" : ""));
    }
    void OnClientLoggedIn() override { Note("OnClientLoggedIn"); }
    void OnConnStateChanged(bool disconnected) override {
        Note(disconnected ? "OnConnStateChanged(true)" : "OnConnStateChanged(false)");
    }
    void OnPassRetRes(WORD status) override { Note("OnPassRetRes(" + std::to_string(status) + ")"); }
    void OnVerUpdateReq(CC2AMsg* m) override { WithMessage("OnVerUpdateReq", m); }
    void OnAskGotoOptimize() override { Note("OnAskGotoOptimize"); }
    void OnAPReport(CC2AMsg* m) override { WithMessage("OnAPReport", m); }
    void OnAutoConnectReport(CC2AMsg* m) override { WithMessage("OnAutoConnectReport", m); }
    void OnGeneralReport(CC2AMsg* m) override { WithMessage("OnGeneralReport", m); }
    void OnRoamFailed() override { Note("OnRoamFailed"); }
    void OnCaptiveFound() override { Note("OnCaptiveFound"); }
    void OnCCMPReport(CC2AMsg* m) override { WithMessage("OnCCMPReport", m); }
    void OnServerResReport(CC2AMsg* m) override { WithMessage("OnServerResReport", m); }
    void OnDrvResReport(CC2AMsg* m) override { WithMessage("OnDrvResReport", m); }
    void OnRefreshList() override { Note("OnRefreshList"); }
    void OnConnectionModeChanged() override { Note("OnConnectionModeChanged"); }
    void OnOpenBrowser(CC2AMsg* m) override { WithMessage("OnOpenBrowser", m); }
    void OnAutoLogin(CC2AMsg* m) override { WithMessage("OnAutoLogin", m); }
    void OnWebCheckReport(CC2AMsg* m) override { WithMessage("OnWebCheckReport", m); }
    void OnDownloadReport(CC2AMsg* m) override { WithMessage("OnDownloadReport", m); }
    void OnShowDisclaimer(CC2AMsg* m) override { WithMessage("OnShowDisclaimer", m); }
    void OnPremiumNotification(CC2AMsg* m) override { WithMessage("OnPremiumNotification", m); }
    void OnPremiumStatusChange(CC2AMsg* m) override { WithMessage("OnPremiumStatusChange", m); }

private:
    void WithMessage(const std::string& slot, CC2AMsg* message) {
        Note(slot + (message == expected ? "(message)" : "(another)"));
        // Read while it is handed over: a freed message shows here under ASan.
        Note("type " + std::to_string(message->GetMsgType()));
    }
};

class C2ADispatch : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        g_calls = &m_calls;
        CC2AMsgLogic::GetInstance().SetEventsHandler(&m_handler);
    }
    void TearDown() override {
        CC2AMsgLogic::GetInstance().SetEventsHandler(nullptr);
        g_calls = nullptr;
        CConductorDatabase::GetInstance().SetClientLoggedIn(false);
        CUserPrefs::GetInstance().SetUserName(u"");
    }
    std::vector<std::string> Dispatch(WORD type, WORD status) {
        m_calls.clear();
        auto* message = new NotedMsg(type, status);
        m_handler.expected = message;
        CC2AMsgLogic::GetInstance().HandleC2AMsg(message);
        return m_calls;
    }

    std::vector<std::string> m_calls;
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
