// Shared by the header views' tests: a fresh machine root and headless
// screen, a plain window holding the header under test, the desktop's
// command queue over a recording stand-in for the SDKs, and the message
// boxes the header opens (their texts recorded, each closed with OK).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ButtonFades.h"
#include "CBaseForm.h"
#include "CDialogBox.h"
#include "CGUIToCore.h"
#include "CProperty.h"
#include "CZuvoApp.h"
#include "DialogTemplate.h"
#include "MachineRootFixture.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/WindowDump.h"
#include "platform/Registry.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CDialog.h"

namespace header_test {

namespace hl = zuvo::ui::headless;

// The SDK calls the queue's worker makes, "Name:arg,arg" each; passwords are recorded too, as the test compares them.
class RecordingSdk : public IGUIToCoreTarget {
public:
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }
    // What the credentials queries answer (as the engine: nothing stored is
    // empty texts, and the "set" flag false).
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
    bool Login(const std::string& user, const std::string& password) override {
        return Call("Login:" + user + "," + password);
    }
    bool Logout() override { return Call("Logout"); }
    bool CancelLogin() override { return Call("CancelLogin"); }
    bool RestartEngine() override { return Call("RestartEngine"); }
    bool RetrievePassword(const std::string& email) override { return Call("RetrievePassword:" + email); }
    bool SetCaptureHtmlEvent() override { return Call("SetCaptureHtmlEvent"); }
    bool RestartDriver(bool state) override { return Call(state ? "RestartDriver:1" : "RestartDriver:0"); }
    bool SetAutoLoginCredDlgOpen(const std::string& bssid, bool open) override {
        return Call("SetAutoLoginCredDlgOpen:" + bssid + "," + (open ? "1" : "0"));
    }
    bool SetAutoLoginCredDlgState(const std::string& bssid, bool state) override {
        return Call("SetAutoLoginCredDlgState:" + bssid + "," + (state ? "1" : "0"));
    }
    bool RemoveAutoLoginCred(const std::string& bssid, const std::u16string&) override {
        return Call("RemoveAutoLoginCred:" + bssid);
    }
    bool SetAutoLoginCred(const std::string& bssid, const std::u16string&, const std::string& user,
                          const std::string& password, bool shared) override {
        return Call("SetAutoLoginCred:" + bssid + "," + user + "," + password + "," + (shared ? "1" : "0"));
    }
    bool SetIsToolbarInstalled(bool) override { return Call("SetIsToolbarInstalled"); }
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
        {
            std::lock_guard<std::mutex> hold(m_lock);
            user = m_user;
            password = m_password;
            shared = m_shared;
        }
        return Call("GetAutoLoginCred");
    }
    bool IsAutoLoginCredSet(const std::string&, bool& set) override {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            set = m_set;
        }
        return Call("IsAutoLoginCredSet");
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

// The message boxes shown while the test thread's modal loops ran: the
// text of each, in order.
inline std::vector<std::u16string>& ShownBoxes() {
    static std::vector<std::u16string> boxes;
    return boxes;
}

// A test's answer to the dialogs it lets open (a credentials dialog, a
// confirmation, a key dialog): given the current modal dialog first, true
// when it answered it (or is still answering); false leaves the dialog to
// the box closer below.
using ModalAnswer = std::function<bool(CDialogBox&)>;
inline ModalAnswer& CurrentModalAnswer() {
    static ModalAnswer answer;
    return answer;
}

// A thread timer the modal loops dispatch: a dialog the test answers goes
// to its answer; any other box that is up has its text recorded and is
// closed with OK.
inline void CloseShownBox(HWND, UINT, UINT_PTR, DWORD) {
    static bool answering = false;
    auto* box = static_cast<CDialogBox*>(CDialogBox::sCurrDlg);
    if (!box || !box->m_hWnd || !::IsWindowVisible(box->m_hWnd)) return;
    if (CurrentModalAnswer()) {
        // An answer that dispatches messages must not run itself again.
        if (answering) return;
        answering = true;
        const bool answered = CurrentModalAnswer()(*box);
        answering = false;
        if (answered) return;
    }
    WCHAR text[512] = {};
    ::GetDlgItemTextW(box->m_hWnd, 1474, text, 512);
    ShownBoxes().push_back(text);
    ::ShowWindow(box->m_hWnd, SW_HIDE);
    box->PostMessage(WM_COMMAND, IDOK, 0);
}

inline std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

inline std::u16string Text(UINT stringId) { return NResMan::LoadResString(stringId).Str(); }

// A registry value of the user hive's key, as a string; empty when missing
// or of another type.
inline std::u16string UserString(const WCHAR* keyPath, const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"";
    WCHAR buffer[1024] = {};
    DWORD type = 0, size = sizeof(buffer) - sizeof(WCHAR);
    const LONG status = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::u16string(buffer) : u"";
}

inline bool UserValueExists(const WCHAR* keyPath, const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const LONG status = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

inline void SetUserValue(const WCHAR* keyPath, const std::u16string& name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

inline void DeleteUserValue(const WCHAR* keyPath, const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
}

inline void SetUserString(const WCHAR* keyPath, const std::u16string& name, const std::u16string& value) {
    SetUserValue(keyPath, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}

inline DWORD UserNumber(const WCHAR* keyPath, const WCHAR* name) {
    return static_cast<DWORD>(CProperty(name, keyPath));
}

// A fresh root, the headless screen, a host window and the recording queue
// in place of the process's.
class HeaderTest : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        ShownBoxes().clear();
        m_queue = std::make_unique<CGUIToCore>(m_sdk);
        CZuvoApp::UseQueue(m_queue.get());
        m_template = zuvo::test::BuildDialogTemplate(u"Headers", 262, 56, {});
        ASSERT_TRUE(m_host.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(m_template.data())));
        m_host.SetWindowPos(nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_host.ShowWindow(SW_SHOW);
        m_timer = SetTimer(nullptr, 0, 1, &CloseShownBox);
    }
    void TearDown() override {
        KillTimer(nullptr, m_timer);
        CurrentModalAnswer() = nullptr;
        if (m_host.m_hWnd) m_host.DestroyWindow();
        hl::DispatchPending();
        CZuvoApp::UseQueue(nullptr);
        if (m_queue) m_queue->Terminate();
        CProperty::Release();
    }

    // Makes the view in the host, shown, and paints it once: its controls
    // are made at its first paint, as the main window has it.
    void Place(CBaseForm& view) {
        CRect client;
        m_host.GetClientRect(&client);
        ASSERT_TRUE(view.Create(&m_host, client));
        view.ShowWindow(SW_SHOW);
        view.SendMessage(WM_PAINT);
        hl::DispatchPending();
    }

    // Runs the commands queued so far and gives what reached the SDKs.
    std::vector<std::string> SdkCalls() {
        m_queue->Terminate();
        return m_sdk.Calls();
    }

    // The picture of `part` as the host's window shows it (the host dumped,
    // then cut to the part's rectangle); empty when the dump failed.
    zuvo::test::TestPicture PictureOf(CWnd& part) {
        zuvo::test::TestPicture out;
        // In the test's own root: cases run in parallel.
        const std::string path = m_root.Path() + "/header-dump.png";
        zuvo::test::TestPicture whole;
        zuvo::test::EndButtonFades(m_host.m_hWnd);
        if (!DumpWindowToPng(m_host.m_hWnd, zuvo::text::FromUtf8(path).c_str()) ||
            !zuvo::test::ReadTestPicture(path, whole))
            return out;
        CRect hostRect, partRect;
        m_host.GetWindowRect(&hostRect);
        part.GetWindowRect(&partRect);
        partRect.OffsetRect(-hostRect.left, -hostRect.top);
        out.width = partRect.Width();
        out.height = partRect.Height();
        for (int y = partRect.top; y < partRect.bottom; ++y)
            for (int x = partRect.left; x < partRect.right; ++x)
                out.pixels.push_back(x >= 0 && y >= 0 && x < whole.width && y < whole.height ? whole.At(x, y) : 0);
        return out;
    }

    ::testing::AssertionResult MatchesFixture(CWnd& part, const std::string& name) {
        const zuvo::test::TestPicture picture = PictureOf(part);
        if (picture.pixels.empty()) return ::testing::AssertionFailure() << "no dump of " << name;
        return zuvo::test::MatchesFixturePicture(picture, std::string(ZUVO_DESKTOP_PICTURES) + "/" + name + ".png",
                                                 ZUVO_DESKTOP_TEST_OUTPUT);
    }

    void ClickOn(CWnd& ctrl) {
        CRect r;
        ctrl.GetWindowRect(&r);
        hl::Click(r.CenterPoint().x, r.CenterPoint().y);
        hl::DispatchPending();
    }

    RecordingSdk m_sdk;
    std::unique_ptr<CGUIToCore> m_queue;
    std::vector<WORD> m_template;
    CDialog m_host{static_cast<UINT>(0)};
    UINT_PTR m_timer = 0;
};

}  // namespace header_test
