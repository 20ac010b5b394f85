// Shared by the dialogs' tests: a fresh machine root and headless screen,
// the desktop's command queue over a recording stand-in for the SDKs, and a
// driver for modal dialogs (a thread timer that the modal loops dispatch
// runs the test's steps on the dialog that is current).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ButtonFades.h"
#include "CDialogBox.h"
#include "CGUIToCore.h"
#include "CProperty.h"
#include "CZuvoApp.h"
#include "HttpFixture.h"
#include "MachineRootFixture.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/User.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"

namespace dialogs_test {

namespace hl = zuvo::ui::headless;

inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The SDK calls the queue's worker makes, "Name:arg,arg" each (the tests
// compare the credentials they typed, so they are recorded too).
class RecordingSdk : public IGUIToCoreTarget {
public:
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }
    // What the credentials queries answer.
    void StoreCredentials(const std::string& user, const std::string& password, bool shared, bool set) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_user = user;
        m_password = password;
        m_shared = shared;
        m_set = set;
    }

    bool ActivateManualMode() override { return Call("ActivateManualMode"); }
    bool Connect() override { return Call("Connect"); }
    bool Disconnect() override { return Call("Disconnect"); }
    bool IgnoreOtherWifiManager(bool) override { return Call("IgnoreOtherWifiManager"); }
    bool ConnectByBSSID(const std::string&, const std::u16string&) override { return Call("ConnectByBSSID"); }
    bool EnableLogs() override { return Call("EnableLogs"); }
    bool DisableLogs() override { return Call("DisableLogs"); }
    bool SetIdleMode() override { return Call("SetIdleMode"); }
    bool Login(const std::string&, const std::string&) override { return Call("Login"); }
    bool Logout() override { return Call("Logout"); }
    bool CancelLogin() override { return Call("CancelLogin"); }
    bool RestartEngine() override { return Call("RestartEngine"); }
    bool RetrievePassword(const std::string&) override { return Call("RetrievePassword"); }
    bool SetCaptureHtmlEvent() override { return Call("SetCaptureHtmlEvent"); }
    bool RestartDriver(bool) override { return Call("RestartDriver"); }
    bool SetAutoLoginCredDlgOpen(const std::string& bssid, bool open) override {
        return Call("SetAutoLoginCredDlgOpen:" + Hex(bssid) + "," + (open ? "1" : "0"));
    }
    bool SetAutoLoginCredDlgState(const std::string& bssid, bool state) override {
        return Call("SetAutoLoginCredDlgState:" + Hex(bssid) + "," + (state ? "1" : "0"));
    }
    bool RemoveAutoLoginCred(const std::string& bssid, const std::u16string&) override {
        return Call("RemoveAutoLoginCred:" + Hex(bssid));
    }
    bool SetAutoLoginCred(const std::string& bssid, const std::u16string&, const std::string& user,
                          const std::string& password, bool shared) override {
        return Call("SetAutoLoginCred:" + Hex(bssid) + "," + user + "," + password + "," + (shared ? "1" : "0"));
    }
    bool SetIsToolbarInstalled(bool installed) override {
        return Call(std::string("SetIsToolbarInstalled:") + (installed ? "1" : "0"));
    }
    bool SetTechWinState(bool) override { return Call("SetTechWinState"); }
    bool SetPreferences(const SGUIToCorePreferences&) override { return Call("SetPreferences"); }
    bool SetConfirmationData(const std::string& bssid, int32_t answer, bool flag) override {
        return Call("SetConfirmationData:" + bssid + "," + std::to_string(answer) + "," + (flag ? "1" : "0"));
    }
    bool SetForceTopology() override { return Call("SetForceTopology"); }
    bool SetOpenBrowser(const std::string&, bool) override { return Call("SetOpenBrowser"); }
    bool RemoveProfiles(const std::vector<std::string>&, int32_t& status) override {
        status = 0;
        return Call("RemoveProfiles");
    }
    bool CreateProfile(const std::string&, const std::u16string&, int32_t, int32_t, int32_t, int32_t& status) override {
        status = 0;
        return Call("CreateProfile");
    }
    bool GetProfiles(std::vector<std::string>&) override { return Call("GetProfiles"); }
    bool GetAutoLoginCred(const std::string&, const std::u16string&, std::string& user, std::string& password,
                          bool& shared) override {
        std::lock_guard<std::mutex> hold(m_lock);
        // As the engine: empty texts when nothing is stored, and true.
        user = m_user;
        password = m_password;
        shared = m_shared;
        return true;
    }
    bool IsAutoLoginCredSet(const std::string&, bool& set) override {
        std::lock_guard<std::mutex> hold(m_lock);
        set = m_set;
        return true;
    }

private:
    bool Call(const std::string& text) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.push_back(text);
        return true;
    }
    std::mutex m_lock;
    std::vector<std::string> m_calls;
    std::string m_user, m_password;
    bool m_shared = false;
    bool m_set = false;
};

// The steps a modal loop runs: each tick of the thread timer gives the
// current dialog (visible, not `skip`) to the first step left; a step that
// returns true is done.
struct ModalSteps {
    std::vector<std::function<bool(CDialogBox&)>> steps;
    size_t next = 0;
    CDialogBox* skip = nullptr;
    // A step that dispatches messages must not run itself again.
    bool running = false;
};

inline ModalSteps*& CurrentSteps() {
    static ModalSteps* steps = nullptr;
    return steps;
}

inline void RunModalStep(HWND, UINT, UINT_PTR, DWORD) {
    ModalSteps* steps = CurrentSteps();
    auto* dlg = static_cast<CDialogBox*>(CDialogBox::sCurrDlg);
    if (!steps || steps->running || steps->next >= steps->steps.size() || !dlg || dlg == steps->skip || !dlg->m_hWnd ||
        !::IsWindowVisible(dlg->m_hWnd))
        return;
    auto step = steps->steps[steps->next];
    steps->running = true;
    const bool done = step(*dlg);
    steps->running = false;
    if (done) ++steps->next;
}

// The text of a message box (its text control).
inline std::u16string BoxText(CDialogBox& box) {
    WCHAR text[1024] = {};
    ::GetDlgItemTextW(box.m_hWnd, 1474, text, 1024);
    return text;
}

inline std::u16string ItemText(CWnd& dlg, UINT id) {
    WCHAR text[1024] = {};
    ::GetDlgItemTextW(dlg.m_hWnd, id, text, 1024);
    return text;
}

inline std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

inline void ClickOn(HWND ctrl) {
    RECT r;
    ::GetWindowRect(ctrl, &r);
    hl::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    hl::DispatchPending();
}

class DialogsTest : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        // Usage hits go to the test's web server (before the sender is made).
        WriteHosts("");
        m_queue = std::make_unique<CGUIToCore>(m_sdk);
        CZuvoApp::UseQueue(m_queue.get());
    }
    void TearDown() override {
        StopSteps();
        hl::DispatchPending();
        CZuvoApp::UseQueue(nullptr);
        if (m_queue) m_queue->Terminate();
        CProperty::Release();
    }

    // The machine's outside hosts: the web server here, and `more` lines.
    void WriteHosts(const std::string& more) {
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/hosts.ini") << "WEB=" << m_web.Host() << ":" << m_web.Port() << "\n"
                                                            << more;
    }
    // The targets of the first `count` usage hits (waiting for them: a hit's
    // thread must not outlive the test).
    std::vector<std::string> WaitForHits(size_t count) {
        std::vector<std::string> targets;
        for (const auto& r : m_web.WaitForRequests(count, 30000)) targets.push_back(r.target);
        return targets;
    }

    // Runs `steps` on the modal loops that come next.
    void StartSteps(std::vector<std::function<bool(CDialogBox&)>> steps, CDialogBox* skip = nullptr) {
        m_steps.steps = std::move(steps);
        m_steps.next = 0;
        m_steps.skip = skip;
        m_steps.running = false;
        CurrentSteps() = &m_steps;
        if (!m_timer) m_timer = SetTimer(nullptr, 0, 1, &RunModalStep);
    }
    void StopSteps() {
        if (m_timer) KillTimer(nullptr, m_timer);
        m_timer = 0;
        CurrentSteps() = nullptr;
    }
    size_t StepsDone() const { return m_steps.next; }

    // Runs what was queued so far and gives what reached the SDKs.
    std::vector<std::string> SdkCalls() {
        m_queue->Terminate();
        return m_sdk.Calls();
    }

    ::testing::AssertionResult MatchesFixture(HWND window, const std::string& name) {
        zuvo::test::EndButtonFades(window);
        const std::string out = m_root.Path() + "/" + name + ".dump.png";
        zuvo::test::TestPicture picture;
        if (!DumpWindowToPng(window, zuvo::text::FromUtf8(out).c_str()) || !zuvo::test::ReadTestPicture(out, picture))
            return ::testing::AssertionFailure() << "no dump of " << name;
        return zuvo::test::MatchesFixturePicture(
            picture, std::string(ZUVO_DESKTOP_DIALOGS_PICTURES) + "/" + name + ".png", ZUVO_DESKTOP_DIALOGS_OUTPUT);
    }

    zuvo::test::HttpFixture m_web;
    RecordingSdk m_sdk;
    std::unique_ptr<CGUIToCore> m_queue;
    ModalSteps m_steps;
    UINT_PTR m_timer = 0;
};

}  // namespace dialogs_test
