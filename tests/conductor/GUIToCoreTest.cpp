// The desktop's command queue against a recording stand-in for the two SDKs:
// every command runs once, in the order queued, with its arguments; a batch
// is finished before commands queued during it run; Terminate runs what was
// queued before it, leaves a worker stuck in a call and refuses later
// commands; bad input calls nothing; the synchronous queries map their
// arguments as the engine numbers them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "CUserPrefs.h"
#include "Eventually.h"
#include "MachineRootFixture.h"
#include "SGuiAPInfo.h"

namespace guitocore_test {

std::string Flag(bool b) { return b ? "1" : "0"; }

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Records each call as "Name:arg,arg"; the worker can be held inside a call
// of a given name.
class RecordingTarget : public IGUIToCoreTarget {
public:
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }
    size_t Count() { return Calls().size(); }
    // The worker stops inside the next call of this name until released.
    void HoldAt(const std::string& name) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_holdAt = name;
    }
    // Lets the held call go on; the worker stops again at a call of `next`.
    void Release(const std::string& next = "") {
        std::lock_guard<std::mutex> hold(m_lock);
        m_holdAt = next;
        m_atGate = false;
        m_changed.notify_all();
    }
    // Waits until the worker stands at the held call.
    bool WaitAtGate() {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::seconds(30), [this] { return m_atGate; });
    }

    bool queryResult = true;
    int32_t queryStatus = 0;
    std::vector<std::string> profiles;

    bool ActivateManualMode() override { return Call("ActivateManualMode"); }
    bool Connect() override { return Call("Connect"); }
    bool Disconnect() override { return Call("Disconnect"); }
    bool IgnoreOtherWifiManager(bool ignore) override { return Call("IgnoreOtherWifiManager:" + Flag(ignore)); }
    bool ConnectByBSSID(const std::string& bssid, const std::u16string& key) override {
        return Call("ConnectByBSSID:" + bssid + "," + Narrow(key));
    }
    bool EnableLogs() override { return Call("EnableLogs"); }
    bool DisableLogs() override { return Call("DisableLogs"); }
    bool SetIdleMode() override { return Call("SetIdleMode"); }
    bool Login(const std::string& user, const std::string& password) override {
        return Call("Login:" + user + "," + password);
    }
    bool Logout() override { return Call("Logout"); }
    bool CancelLogin() override { return Call("CancelLogin"); }
    bool RestartEngine() override { return Call("RestartEngine"); }
    bool RetrievePassword(const std::string& email) override { return Call("RetrievePassword:" + email); }
    bool SetCaptureHtmlEvent() override { return Call("SetCaptureHtmlEvent"); }
    bool RestartDriver(bool state) override { return Call("RestartDriver:" + Flag(state)); }
    bool SetAutoLoginCredDlgOpen(const std::string& bssid, bool open) override {
        return Call("SetAutoLoginCredDlgOpen:" + bssid + "," + Flag(open));
    }
    bool SetAutoLoginCredDlgState(const std::string& bssid, bool state) override {
        return Call("SetAutoLoginCredDlgState:" + bssid + "," + Flag(state));
    }
    bool RemoveAutoLoginCred(const std::string& bssid, const std::u16string& provider) override {
        return Call("RemoveAutoLoginCred:" + bssid + "," + Narrow(provider));
    }
    bool SetAutoLoginCred(const std::string& bssid, const std::u16string& provider, const std::string& user,
                          const std::string& password, bool shared) override {
        return Call("SetAutoLoginCred:" + bssid + "," + Narrow(provider) + "," + user + "," + password + "," +
                    Flag(shared));
    }
    bool SetIsToolbarInstalled(bool installed) override { return Call("SetIsToolbarInstalled:" + Flag(installed)); }
    bool SetTechWinState(bool state) override { return Call("SetTechWinState:" + Flag(state)); }
    bool SetPreferences(const SGUIToCorePreferences& v) override {
        std::string text = "SetPreferences:";
        for (bool b :
             {v.autoOther, v.autoAccept, v.autoCredentials, v.detectAccept, v.detectCredentials, v.storeCredentials})
            text += Flag(b);
        for (int32_t n : {v.manualConnectTimeout, v.manualObtainTimeout, v.autoConnectTimeout, v.autoObtainTimeout,
                          v.disconnectTimeout, v.autoHttpDetectFirstTimeout, v.autoHttpDetectTimeout,
                          v.manualHttpDetectTimeout, v.httpDelayTimeout})
            text += "," + std::to_string(n);
        return Call(text);
    }
    bool SetConfirmationData(const std::string& bssid, int32_t answer, bool flag) override {
        return Call("SetConfirmationData:" + bssid + "," + std::to_string(answer) + "," + Flag(flag));
    }
    bool SetForceTopology() override { return Call("SetForceTopology"); }
    bool SetOpenBrowser(const std::string& bssid, bool captive) override {
        return Call("SetOpenBrowser:" + bssid + "," + Flag(captive));
    }

    bool RemoveProfiles(const std::vector<std::string>& ssids, int32_t& status) override {
        std::string text = "RemoveProfiles:";
        for (const std::string& s : ssids) text += s + ";";
        Call(text);
        status = queryStatus;
        return queryResult;
    }
    bool CreateProfile(const std::string& ssid, const std::u16string& key, int32_t enc, int32_t auth, int32_t network,
                       int32_t& status) override {
        Call("CreateProfile:" + ssid + "," + Narrow(key) + "," + std::to_string(enc) + "," + std::to_string(auth) +
             "," + std::to_string(network));
        status = queryStatus;
        return queryResult;
    }
    bool GetProfiles(std::vector<std::string>& names) override {
        Call("GetProfiles");
        names = profiles;
        return queryResult;
    }
    bool GetAutoLoginCred(const std::string& bssid, const std::u16string& provider, std::string& user,
                          std::string& password, bool& shared) override {
        Call("GetAutoLoginCred:" + bssid + "," + Narrow(provider));
        user = "stored-user";
        password = "stored-password";
        shared = true;
        return queryResult;
    }
    bool IsAutoLoginCredSet(const std::string& bssid, bool& set) override {
        Call("IsAutoLoginCredSet:" + bssid);
        set = true;
        return queryResult;
    }

private:
    bool Call(const std::string& text) {
        std::unique_lock<std::mutex> hold(m_lock);
        while (!m_holdAt.empty() && text.rfind(m_holdAt, 0) == 0) {
            m_atGate = true;
            m_changed.notify_all();
            m_changed.wait(hold);
        }
        m_calls.push_back(text);
        return true;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_holdAt;
    bool m_atGate = false;
    std::vector<std::string> m_calls;
};

// Exposes the raw queueing of a message.
class RawQueue : public CGUIToCore {
public:
    using CGUIToCore::CGUIToCore;
    using CGUIToCore::PassMsgToThread;
};

CMacAddr Mac(unsigned char last) {
    CMacAddr mac;
    mac.SetMacAddress(0x00, 0x1b, 0x77, 0xa0, 0xb1, last);
    return mac;
}

class GUIToCoreQueue : public zuvo::test::MachineRootTest {};

TEST_F(GUIToCoreQueue, EveryCommandRunsOnceInTheOrderQueuedWithItsArguments) {
    RecordingTarget target;
    CGUIToCore queue(target);
    CEncKey key;
    key = u"wpa-key-7";
    CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo());
    ap->m_bssid = Mac(0x0e);
    const struct {
        std::function<bool()> queue;
        std::string call;
    } cases[] = {
        {[&] { return queue.ActivateManualMode(); }, "ActivateManualMode"},
        {[&] { return queue.ActivateOptimizer(); }, "Connect"},
        {[&] { return queue.DisconnectAP(); }, "Disconnect"},
        {[&] { return queue.IgnoreOtherWifiManager(true); }, "IgnoreOtherWifiManager:1"},
        {[&] { return queue.ConnectAP(Mac(0x04), key); }, "ConnectByBSSID:001b77a0b104,wpa-key-7"},
        {[&] { return queue.EnableLogs(true); }, "EnableLogs"},
        {[&] { return queue.EnableLogs(false); }, "DisableLogs"},
        // Each character's low 8 bits: U+0141 travels as 0x41.
        {[&] { return queue.Login(u"user\u0141@example.test", u"pass\u0150"); }, "Login:userA@example.test,passP"},
        {[&] { return queue.Logout(); }, "Logout"},
        {[&] { return queue.CancelLogin(); }, "CancelLogin"},
        {[&] { return queue.StartCMM(); }, "RestartEngine"},
        {[&] { return queue.RetPassword(u"mail\u0140@example.test"); }, "RetrievePassword:mail@@example.test"},
        {[&] { return queue.SetCaptureHtmlEvent(); }, "SetCaptureHtmlEvent"},
        {[&] { return queue.RestartDriver(true); }, "RestartDriver:1"},
        {[&] { return queue.SetAutoLoginCredDlgOpen(Mac(0x0d), true); }, "SetAutoLoginCredDlgOpen:001b77a0b10d,1"},
        {[&] { return queue.SetAutoLoginCredDlgState(ap, true); }, "SetAutoLoginCredDlgState:001b77a0b10e,1"},
        {[&] { return queue.RemoveAutoLoginCred(Mac(0x0f), u"Provider"); }, "RemoveAutoLoginCred:,Provider"},
        {[&] { return queue.RemoveAutoLoginCred(Mac(0x0f), u""); }, "RemoveAutoLoginCred:001b77a0b10f,"},
        {[&] { return queue.SetAutoLoginCred(Mac(0x10), u"Prov", "u1", "p1", true); },
         "SetAutoLoginCred:001b77a0b110,Prov,u1,p1,1"},
        {[&] { return queue.SetIsToolbarInstalled(false); }, "SetIsToolbarInstalled:0"},
        {[&] { return queue.SetTechWinState(true); }, "SetTechWinState:1"},
        {[&] { return queue.SetPreferences(true, false, true, false, true, false, 1, 2, 3, 4, 5, 6, 7, 8, 9); },
         "SetPreferences:101010,1,2,3,4,5,6,7,8,9"},
        {[&] { return queue.SetConfirmation("001b77a0b114", 2, true); }, "SetConfirmationData:001b77a0b114,2,1"},
        {[&] { return queue.SetForceTopology(); }, "SetForceTopology"},
        {[&] { return queue.SetIdleMode(); }, "SetIdleMode"},
        {[&] { return queue.SetOpenBrowser("001b77a0b117", true); }, "SetOpenBrowser:001b77a0b117,1"},
    };
    // Held at the first call, so that the rest is queued in one burst.
    target.HoldAt("ActivateManualMode");
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        EXPECT_TRUE(c.queue()) << c.call;
        expected.push_back(c.call);
    }
    target.Release();
    queue.Terminate();
    EXPECT_EQ(target.Calls(), expected);
    // The work done on the caller's thread.
    EXPECT_TRUE(ap->m_displayFlag2);
    EXPECT_TRUE(CConductorDatabase::GetInstance().GetIsTechWinOpen());
    CConductorDatabase::GetInstance().SetIsTechWinOpen(false);
    EXPECT_EQ(std::u16string(CUserPrefs::GetInstance().GetUserNameW().c_str()), u"user\u0141@example.test");
}

TEST_F(GUIToCoreQueue, ACommandQueuedDuringABatchRunsAfterTheWholeBatch) {
    RecordingTarget target;
    CGUIToCore queue(target);
    target.HoldAt("ActivateManualMode");
    ASSERT_TRUE(queue.ActivateManualMode());
    ASSERT_TRUE(target.WaitAtGate());
    // Taken together as the next batch, which stops at its first call.
    ASSERT_TRUE(queue.Logout());
    ASSERT_TRUE(queue.CancelLogin());
    target.Release("Logout");
    ASSERT_TRUE(target.WaitAtGate());
    ASSERT_TRUE(queue.SetIdleMode());
    target.Release();
    queue.Terminate();
    EXPECT_EQ(target.Calls(), (std::vector<std::string>{"ActivateManualMode", "Logout", "CancelLogin", "SetIdleMode"}));
}

TEST_F(GUIToCoreQueue, TerminateRunsWhatWasQueuedBeforeItAndRefusesLaterCommands) {
    RecordingTarget target;
    CGUIToCore queue(target);
    target.HoldAt("SetTechWinState");
    ASSERT_TRUE(queue.SetTechWinState(false));
    ASSERT_TRUE(target.WaitAtGate());
    ASSERT_TRUE(queue.Login(u"guest", u""));
    target.Release();
    queue.Terminate();
    EXPECT_EQ(target.Calls(), (std::vector<std::string>{"SetTechWinState:0", "Login:guest,"}));
    EXPECT_FALSE(queue.ActivateOptimizer());
    EXPECT_FALSE(queue.SetPreferences(true, true, true, true, true, true, 1, 1, 1, 1, 1, 1, 1, 1, 1));
    EXPECT_FALSE(queue.EnableLogs(false));
    queue.Terminate();
    EXPECT_EQ(target.Count(), 2u);
}

TEST_F(GUIToCoreQueue, AWorkerStuckInACallIsLeftAndWhatWasQueuedBehindItIsDropped) {
    // Outlives the worker, which leaves after this test's queue is gone.
    static RecordingTarget target;
    {
        CGUIToCore queue(target, 50);
        target.HoldAt("RestartEngine");
        ASSERT_TRUE(queue.StartCMM());
        ASSERT_TRUE(target.WaitAtGate());
        ASSERT_TRUE(queue.Logout());
        queue.Terminate();
        EXPECT_FALSE(queue.Logout());
    }
    target.Release();
    ASSERT_TRUE(zuvo::test::Eventually([] { return target.Count() == 1; }));
    EXPECT_EQ(target.Calls(), std::vector<std::string>{"RestartEngine"});
}

TEST_F(GUIToCoreQueue, BadInputCallsNothing) {
    RecordingTarget target;
    RawQueue queue(target);
    // Commands whose arguments are missing, and ids that are no command.
    for (int32_t id : {3, 4, 5, 6, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23, -1, 24, 1000})
        EXPECT_TRUE(queue.PassMsgToThread(std::make_unique<CGUIToCoreMsg>(id, nullptr))) << id;
    // Arguments of another command's kind.
    EXPECT_TRUE(
        queue.PassMsgToThread(std::make_unique<CGUIToCoreMsg>(GUI_TO_CORE_LOGIN, std::make_unique<SGUIToCoreFlag>())));
    EXPECT_FALSE(queue.PassMsgToThread(nullptr));

    EXPECT_FALSE(queue.SetAutoLoginCredDlgState(CRefCountPtr<SGuiAPInfo>(), true));
    CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo());
    ap->m_displayFlag2 = true;
    EXPECT_TRUE(queue.SetAutoLoginCredDlgState(ap, true));
    EXPECT_FALSE(queue.GetProfiles(nullptr));

    queue.Terminate();
    EXPECT_TRUE(target.Calls().empty());
}

class GUIToCoreQueries : public ::testing::Test {
protected:
    RecordingTarget target;
    CGUIToCore queue{target};
};

TEST_F(GUIToCoreQueries, CreateProfilePassesTheEngineNumbersAndItsStatus) {
    const struct {
        EEncType enc;
        EAuthMode auth;
        ERouterType network;
        const char* passed;
    } cases[] = {
        {ENC_TYPE_NONE, AUTH_MODE_OPEN, ROUTER_TYPE_INFRASTRUCTURE, "0,0,0"},
        {ENC_TYPE_WEP, AUTH_MODE_SHARED_KEY, ROUTER_TYPE_ADHOC, "2,1,1"},
        {ENC_TYPE_TKIP, AUTH_MODE_WPA, ROUTER_TYPE_AUTO_UNKNOWN, "3,2,0"},
        {ENC_TYPE_TKIP, AUTH_MODE_WPA_PSK, ROUTER_TYPE_INFRASTRUCTURE, "3,3,0"},
        {ENC_TYPE_OTHER, AUTH_MODE_WPA_NONE, ROUTER_TYPE_INFRASTRUCTURE, "1,0,0"},
        {ENC_TYPE_AES, AUTH_MODE_RSNA, ROUTER_TYPE_INFRASTRUCTURE, "4,4,0"},
        {ENC_TYPE_AES, AUTH_MODE_RSNA_PSK, ROUTER_TYPE_INFRASTRUCTURE, "4,5,0"},
        {static_cast<EEncType>(9), static_cast<EAuthMode>(0), static_cast<ERouterType>(7), "0,0,0"},
        {ENC_TYPE_AES, static_cast<EAuthMode>(42), ROUTER_TYPE_INFRASTRUCTURE, "4,0,0"},
    };
    CSsid ssid;
    ssid = u"Attic";
    CEncKey key;
    key = u"k1";
    target.queryStatus = 7;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(queue.CreateProfile(ssid, key, c.enc, c.auth, c.network), 7) << c.passed;
        expected.push_back(std::string("CreateProfile:Attic,k1,") + c.passed);
    }
    EXPECT_EQ(target.Calls(), expected);
    target.queryResult = false;
    EXPECT_EQ(queue.CreateProfile(ssid, key, ENC_TYPE_NONE, AUTH_MODE_OPEN, ROUTER_TYPE_INFRASTRUCTURE), 1);
}

TEST_F(GUIToCoreQueries, RemoveAndGetProfilesKeepTheOrderAndReportFailures) {
    CSsid a, full;
    a = u"Alpha";
    full = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 bytes, no terminator
    target.queryStatus = 0;
    EXPECT_EQ(queue.RemoveProfiles({full, a}), 0);
    target.queryStatus = 5;
    EXPECT_EQ(queue.RemoveProfiles({a}), 5);
    EXPECT_EQ(target.Calls(), (std::vector<std::string>{"RemoveProfiles:ABCDEFGHIJKLMNOPQRSTUVWXYZ012345;Alpha;",
                                                        "RemoveProfiles:Alpha;"}));

    target.profiles = {"Home", "Office"};
    std::vector<CSsid> out{a};
    ASSERT_TRUE(queue.GetProfiles(&out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].GetAsStdString(), "Alpha");
    EXPECT_EQ(out[1].GetAsStdString(), "Home");
    EXPECT_EQ(out[2].GetAsStdString(), "Office");

    target.queryResult = false;
    EXPECT_EQ(queue.RemoveProfiles({a}), 1);
    EXPECT_FALSE(queue.GetProfiles(&out));
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(GUIToCoreQueries, CredentialQueriesAskByTheBssidText) {
    std::string user, password;
    bool shared = false, set = false;
    EXPECT_TRUE(queue.GetAutoLoginCred(Mac(0x2a), u"Prov", user, password, shared));
    EXPECT_EQ(user, "stored-user");
    EXPECT_EQ(password, "stored-password");
    EXPECT_TRUE(shared);
    EXPECT_TRUE(queue.IsAutoLoginCredSet(Mac(0x2b), set));
    EXPECT_TRUE(set);
    EXPECT_EQ(target.Calls(),
              (std::vector<std::string>{"GetAutoLoginCred:001b77a0b12a,Prov", "IsAutoLoginCredSet:001b77a0b12b"}));
    target.queryResult = false;
    EXPECT_FALSE(queue.IsAutoLoginCredSet(Mac(0x2b), set));
}

}  // namespace guitocore_test
