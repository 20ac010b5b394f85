// The About dialog on the headless display: its picture against a fixture
// (the version line formatted), its link without a network, and its crash
// on demand through the crash handler in a child process.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ButtonFades.h"
#include "CAboutDlg.h"
#include "CConductorDatabase.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NCrashHandler.h"
#include "PictureCompare.h"
#include "platform/Crash.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/User.h"
#include "platform/ui/WindowDump.h"

namespace {

namespace fs = std::filesystem;
namespace hl = zuvo::ui::headless;

// The modal boxes the About dialog showed, closed by a thread timer that
// the modal loop dispatches.
CDialogBox* g_aboutDialog = nullptr;
int g_aboutBoxes = 0;
void CloseAboutBoxes(HWND, UINT, UINT_PTR, DWORD) {
    auto* box = static_cast<CDialogBox*>(CDialogBox::sCurrDlg);
    if (!box || box == g_aboutDialog || !box->m_hWnd || !::IsWindowVisible(box->m_hWnd)) return;
    ++g_aboutBoxes;
    box->EndDialog(IDOK);
}

class DesktopAboutDlg : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738}); }
    void TearDown() override {
        if (m_dlg.m_hWnd) m_dlg.DestroyWindow();
        hl::DispatchPending();
        g_aboutDialog = nullptr;
    }
    CAboutDlg m_dlg;
};

TEST_F(DesktopAboutDlg, ShowsTheVersionAndThePictureLinkAndStaysOpenWithoutANetwork) {
    ASSERT_TRUE(m_dlg.Create(nullptr));
    m_dlg.ShowWindow(SW_SHOW);
    m_dlg.UpdateWindow();
    hl::DispatchPending();
    CString title;
    m_dlg.GetWindowText(title);
    EXPECT_EQ(title.Str(), u"Zuvo - About");
    CString version;
    m_dlg.GetDlgItem(CAboutDlg::VERSION_ID)->GetWindowText(version);
    EXPECT_EQ(version.Str(), u"Zuvo version 3.9.3.0");

    const std::string out = std::string(ZUVO_DESKTOP_HELPERS_OUTPUT) + "/about-dialog.dump.png";
    zuvo::test::EndButtonFades(m_dlg.m_hWnd);
    ASSERT_TRUE(DumpWindowToPng(m_dlg.m_hWnd, zuvo::text::FromUtf8(out).c_str()));
    zuvo::test::TestPicture picture;
    ASSERT_TRUE(zuvo::test::ReadTestPicture(out, picture));
    EXPECT_TRUE(zuvo::test::MatchesFixturePicture(
        picture, std::string(ZUVO_DESKTOP_HELPERS_PICTURES) + "/about-dialog.png", ZUVO_DESKTOP_HELPERS_OUTPUT));

    // Neither internet nor a local network: information 286, the dialog stays.
    CConductorDatabase::GetInstance().SetIsInternet(false);
    CConductorDatabase::GetInstance().SetLanConnected(false);
    g_aboutDialog = &m_dlg;
    g_aboutBoxes = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, &CloseAboutBoxes);
    m_dlg.OnLinkClicked(CAboutDlg::PICTURE_ID);
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_aboutBoxes, 1);
    EXPECT_TRUE(::IsWindow(m_dlg.m_hWnd));
    EXPECT_TRUE(::IsWindowVisible(m_dlg.m_hWnd));
}

// Opens the About dialog with "GenerateCrash" set, under the crash handler.
ZUVO_CHILD_ROLE(desktop_about_crash) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    NCrashHandler::Install();
    hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    CAboutDlg dlg;
    dlg.DoModal();
    return 0;  // not reached: the dialog crashes first
}

TEST_F(DesktopAboutDlg, GenerateCrashEndsTheProgramThroughTheCrashHandler) {
    const fs::path data = fs::path(m_root.Path()) / "c" / "ProgramData" / "Zuvo";
    fs::create_directories(data);
    std::ofstream(data / "Zuvo.ini") << "[Debug]\r\nGenerateCrash=1\r\n";
    zuvo::test::ChildProcess child("desktop_about_crash");
    EXPECT_EQ(child.Wait(), zuvo::crash::ExitStatusOf(EXCEPTION_NONCONTINUABLE_EXCEPTION));
    const fs::path report = fs::path(m_root.Path()) / "users" / std::to_string(getuid()) / "ERRORLOG.TXT";
    EXPECT_TRUE(fs::exists(report));
    EXPECT_TRUE(fs::exists(report.parent_path() / "CRASH.DMP"));
}

}  // namespace
