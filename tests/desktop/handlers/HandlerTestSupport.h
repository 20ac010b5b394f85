// Shared by the handlers' tests: the real main window (hidden unless a test
// shows it) over the recording command queue of the header tests, the
// boxes it opens recorded and closed, the later windows' entries it calls
// recorded by name, and heap objects that count their deletion.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CBaseReport.h"
#include "CC2AMsg.h"
#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CZuvoApp.h"
#include "HeaderTestSupport.h"
#include "platform/ui/afx/CWinApp.h"
#include "SGuiAPInfo.h"
#include "zuvo/resources/LangIds.h"

namespace handlers_test {

namespace hl = zuvo::ui::headless;
using header_test::ShownBoxes;
using header_test::Text;

inline std::vector<std::string>& Entries() {
    static std::vector<std::string> entries;
    return entries;
}

inline void RecordEntry(const char* entry) { Entries().push_back(entry); }

inline int CountOf(const std::vector<std::string>& list, const std::string& item) {
    int n = 0;
    for (const std::string& s : list)
        if (s == item) ++n;
    return n;
}

inline int CountPrefix(const std::vector<std::string>& list, const std::string& prefix) {
    int n = 0;
    for (const std::string& s : list)
        if (s.rfind(prefix, 0) == 0) ++n;
    return n;
}

// A C2A message and a report that count their deletions.
class CountedC2AMsg : public CC2AMsg {
public:
    CountedC2AMsg(EC2AMsgType type, WORD status, int& deaths) : CC2AMsg(type, status), m_deaths(deaths) {}
    ~CountedC2AMsg() override { ++m_deaths; }

private:
    int& m_deaths;
};

class CountedReport : public CBaseReport {
public:
    CountedReport(EReportType type, int& deaths) : CBaseReport(type), m_deaths(deaths) {}
    ~CountedReport() override { ++m_deaths; }

private:
    int& m_deaths;
};

// The test program's application object, made on the test's (GUI) thread.
inline CWinApp& TestApp() {
    static CWinApp app(u"Zuvo");
    return app;
}

class HandlersTest : public header_test::HeaderTest {
protected:
    void SetUp() override {
        HeaderTest::SetUp();
        Entries().clear();
        CMainDlg::ObserveEntries(&RecordEntry);
        // The engine's status of a machine whose Wi-Fi works: the spots page.
        CConductorDatabase::GetInstance().SetDHCPServiceStarted(true);
    }
    void TearDown() override {
        TestApp().m_pMainWnd = nullptr;
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        hl::DispatchPending();
        m_dlg.reset();
        g_pMainDlg = nullptr;
        CMainDlg::ObserveEntries(nullptr);
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.SetLoggingIn(false);
        model.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
        model.SetGuiApInfoList({});
        NRegEntries::SetPropUserId(nullptr);
        HeaderTest::TearDown();
    }

    // The main window as the program opens it, hidden in the tray or shown.
    CMainDlg& Open(bool visible) {
        m_dlg = std::make_unique<CMainDlg>();
        g_pMainDlg = m_dlg.get();
        m_dlg->SetStartVisible(visible);
        EXPECT_TRUE(m_dlg->Create(IDD_548));
        if (visible) m_dlg->ShowWindow(SW_SHOW);
        hl::DispatchPending();
        // The application's main window, as the program's is (the premium
        // notices need one).
        if (m_asAppMainWindow) TestApp().m_pMainWnd = m_dlg.get();
        // The current user's settings key (the window's start may load a
        // profile of its own).
        if (m_userKey) NRegEntries::SetPropUserId(m_userKey);
        // As after the engine's first login result.
        m_dlg->SetLoginControls(true);
        Entries().clear();
        ShownBoxes().clear();
        return *m_dlg;
    }

    void Post(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        ASSERT_TRUE(::PostMessageW(m_dlg->m_hWnd, message, wParam, lParam));
        hl::DispatchPending();
    }
    void PostC2A(CC2AMsg* message) { Post(CMainDlg::WM_C2A_MSG, reinterpret_cast<WPARAM>(message)); }

    // The test answers the dialogs a handler opens as a user would, through
    // the window platform (`answer` gets the current modal dialog and says
    // whether it answered it); other boxes are closed with OK.
    static void AnswerDialogs(header_test::ModalAnswer answer) {
        header_test::CurrentModalAnswer() = std::move(answer);
    }
    static std::u16string ItemText(CWnd& dialog, UINT id) {
        WCHAR text[512] = {};
        ::GetDlgItemTextW(dialog.m_hWnd, id, text, 512);
        return text;
    }
    // The commands queued so far whose record begins with `prefix`.
    std::vector<std::string> SdkCallsOf(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& call : SdkCalls())
            if (call.rfind(prefix, 0) == 0) out.push_back(call);
        return out;
    }

    std::unique_ptr<CMainDlg> m_dlg;
    // Null: the window's own.
    const WCHAR* m_userKey = nullptr;
    bool m_asAppMainWindow = false;
};

// A spot record as the relay lists it.
inline CRefCountPtr<SGuiAPInfo> Spot(const char* name, const char* bssid, int state = 0) {
    CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
    ap->m_ssid.FromStdString(name);
    ap->m_bssid.FromStdString(bssid);
    ap->m_connectionState = state;
    ap->m_apType = 2;
    ap->m_availability = 2;
    return ap;
}

}  // namespace handlers_test
