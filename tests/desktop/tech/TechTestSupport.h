// Shared by the technician window's tests: a fresh root and headless screen,
// the desktop's command queue over a recording stand-in for the SDKs, the
// window made as the main window makes it, report objects built as the
// relay builds them, and the cells of the pages' lists.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ButtonFades.h"
#include "../headers/HeaderTestSupport.h"
#include "CBaseReport.h"
#include "CConductorDatabase.h"
#include "CDownloadReport.h"
#include "CDrvResReport.h"
#include "CHTTPReport.h"
#include "CProtocolReport.h"
#include "CServerResReport.h"
#include "CTechWinDlg.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/afx/CListCtrl.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/afx/CWinThread.h"

namespace tech_test {

namespace hl = zuvo::ui::headless;

inline std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// A list's cells, row by row.
inline std::vector<std::vector<std::string>> Cells(CListCtrl& list, int columns) {
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < columns; ++column) cells.push_back(Narrow(list.GetItemText(row, column).Str()));
        rows.push_back(cells);
    }
    return rows;
}

inline std::string Cell(CListCtrl& list, int row, int column) { return Narrow(list.GetItemText(row, column).Str()); }

// A protocol report as the relay builds it, its time text fixed.
inline std::unique_ptr<CProtocolReport> Protocol(EReportType type, unsigned state, unsigned id, DWORD bootTime,
                                                 DWORD dataSize = 0, DWORD expected = 0, WORD result = 0,
                                                 const char16_t* cookie = u"") {
    auto report = std::make_unique<CProtocolReport>(type, static_cast<EReportState>(state), id);
    report->SetBootTime(bootTime);
    report->SetDataSize(dataSize);
    report->SetExpectedLen(expected);
    report->SetResult(result);
    report->SetReceivedCookie(cookie);
    report->SetTime(u"10:00:00");
    return report;
}

// The test thread's application object, as the program's GUI thread has
// one: its message pump gives windows their keys (the dialog manager's Tab
// and Escape) and names the main window. Made once per process.
inline CWinApp& TestApp() {
    static CWinApp* app = new CWinApp(u"Zuvo");
    return *app;
}

// Every message waiting on the test thread, through the application's pump.
inline void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
        if (!AfxPumpMessage()) break;
    hl::DispatchPending();
}

// The window as the main window makes it (not through the dialogs' own new,
// never deleting itself), over a recording queue.
class TechWindowTest : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        TestApp().m_pMainWnd = nullptr;
        m_queue = std::make_unique<CGUIToCore>(m_sdk);
        CZuvoApp::UseQueue(m_queue.get());
        CConductorDatabase::GetInstance().SetIsTechWinOpen(false);
    }
    void TearDown() override {
        m_dlg.reset();
        hl::DispatchPending();
        CZuvoApp::UseQueue(nullptr);
        if (m_queue) m_queue->Terminate();
        CConductorDatabase::GetInstance().SetIsTechWinOpen(false);
        CProperty::Release();
    }

    CTechWinDlg& Open(int startPage = 0) {
        m_dlg.reset(::new CTechWinDlg(nullptr, startPage));
        EXPECT_TRUE(m_dlg->DoModless(nullptr));
        m_dlg->UpdateWindow();
        hl::DispatchPending();
        return *m_dlg;
    }

    // Runs the commands queued so far and gives what reached the SDKs.
    std::vector<std::string> SdkCalls() {
        m_queue->Terminate();
        return m_sdk.Calls();
    }

    ::testing::AssertionResult MatchesPicture(const std::string& name) {
        const std::string out = std::string(ZUVO_DESKTOP_TEST_OUTPUT) + "/" + name + ".dump.png";
        m_dlg->UpdateWindow();
        zuvo::test::EndButtonFades(m_dlg->m_hWnd);
        if (!DumpWindowToPng(m_dlg->m_hWnd, zuvo::text::FromUtf8(out).c_str()))
            return ::testing::AssertionFailure() << "no dump";
        zuvo::test::TestPicture picture;
        if (!zuvo::test::ReadTestPicture(out, picture)) return ::testing::AssertionFailure() << "unreadable dump";
        return zuvo::test::MatchesFixturePicture(picture, std::string(ZUVO_DESKTOP_PICTURES) + "/" + name + ".png",
                                                 ZUVO_DESKTOP_TEST_OUTPUT);
    }

    header_test::RecordingSdk m_sdk;
    std::unique_ptr<CGUIToCore> m_queue;
    std::unique_ptr<CTechWinDlg> m_dlg;
};

}  // namespace tech_test
