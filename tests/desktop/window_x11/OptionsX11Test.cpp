// The options dialog's account page on a real X server, driven by real
// clicks and keys: the page chosen in the page list, a click on a control
// of the page, letters typed after it. ZUVO_OPTIONS_PNG_DIR names a folder
// for the screen as the account page shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "CConductorDatabase.h"
#include "COptDlg.h"
#include "CUserPrefs.h"
#include "DumpOnScreenTest.h"
#include "NRegEntries.h"
#include "RunProgram.h"
#include "X11TestSupport.h"

namespace {

constexpr const char16_t* kUserKey = u"Software\\Telvora\\Zuvo\\Users\\Ann";

class OptionsX11 : public zuvo::test::DumpOnScreenTest {
protected:
    void SetUp() override {
        DumpOnScreenTest::SetUp();
        NRegEntries::SetPropUserId(kUserKey);
    }
    void TearDown() override {
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        m_dlg.reset();
        CConductorDatabase::GetInstance().SetCAPConnected(false);
        CUserPrefs::GetInstance().SetUserName(u"");
        NRegEntries::SetPropUserId(nullptr);
        DumpOnScreenTest::TearDown();
    }
    void LogIn() {
        CUserPrefs::GetInstance().SetUserName(u"ann@example.org");
        CUserPrefs::GetInstance().SetPassword(u"annpass1");
        CConductorDatabase::GetInstance().SetCAPConnected(true);
    }
    // Opened, placed by the window manager and active.
    bool Open() {
        m_dlg.emplace(nullptr);
        if (!m_dlg->Create(nullptr)) return false;
        m_dlg->ShowWindow(SW_SHOW);
        m_dlg->UpdateWindow();
        m_xid = PlacedXWindow(m_dlg->m_hWnd);
        return m_xid != 0 && PumpUntil([&] { return ActiveXWindow() == m_xid; });
    }
    static bool ClickIn(HWND hwnd, int x, int y) {
        POINT at{x, y};
        ::ClientToScreen(hwnd, &at);
        return zuvo::test::ClickAt(at.x, at.y);
    }
    static bool ClickInMiddle(HWND hwnd) {
        RECT rc{};
        ::GetClientRect(hwnd, &rc);
        return ClickIn(hwnd, rc.right / 2, rc.bottom / 2);
    }
    // The account page chosen by a real click on its row.
    bool ChooseAccountPage() {
        COptList& list = m_dlg->PageList();
        CRect row;
        if (list.GetItemRect(COptDlg::ROW_ACCOUNT, &row) == LB_ERR) return false;
        if (!ClickIn(list.m_hWnd, row.left + 20, row.CenterPoint().y)) return false;
        return PumpUntil(
            [&] { return list.GetCurSel() == COptDlg::ROW_ACCOUNT && m_dlg->AccountPage().IsWindowVisible(); });
    }
    // The colour the screen shows in the middle of a child's client area
    // (the X window holds the dialog's whole window, its caption too).
    COLORREF ScreenColourIn(HWND child) {
        RECT rc{}, window{};
        ::GetClientRect(child, &rc);
        ::GetWindowRect(m_dlg->m_hWnd, &window);
        POINT at{rc.right / 2, rc.bottom / 2};
        ::ClientToScreen(child, &at);
        at.x -= window.left;
        at.y -= window.top;
        int w = 0, h = 0;
        const std::vector<uint32_t> shown = zuvo::test::x11client::Grab(m_xid, &w, &h);
        if (at.x < 0 || at.y < 0 || at.x >= w || at.y >= h) return CLR_INVALID;
        const uint32_t p = shown[static_cast<size_t>(at.y) * w + at.x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    void SaveScreen(const char* name) {
        if (const char* dir = std::getenv("ZUVO_OPTIONS_PNG_DIR"))
            ScreenShowsTheDump(m_dlg->m_hWnd, m_xid, std::string(dir) + "/" + name + ".png");
    }

    std::optional<COptDlg> m_dlg;
    uint64_t m_xid = 0;
};

// A logged-in user's password edits are white and take the letters typed
// after a click on them; a user who is not logged in sees them in the
// disabled colour, and a click on one leaves the focus where it was (a
// disabled control takes no click). In both, a click on the page's check box
// takes the focus there, so that letters typed next leave the page shown.
TEST_F(OptionsX11, ThePasswordEditsShowWhetherTheyTakeTheLettersTypedAfterAClick) {
    const struct {
        bool loggedIn;
        COLORREF edit;
        const char* picture;
    } cases[] = {{false, 0xF5F5F5, "account-not-logged-in"}, {true, 0xFFFFFF, "account-logged-in"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        if (c.loggedIn) LogIn();
        ASSERT_TRUE(Open());
        ASSERT_TRUE(ChooseAccountPage());
        COptAcctSetView& page = m_dlg->AccountPage();
        const HWND list = m_dlg->PageList().m_hWnd;
        EXPECT_EQ(::GetFocus(), list);
        for (UINT id : {COptAcctSetView::CURRENT_ID, COptAcctSetView::NEW_ID, COptAcctSetView::CONFIRM_ID}) {
            const HWND edit = page.GetDlgItem(id)->m_hWnd;
            EXPECT_EQ(::IsWindowEnabled(edit) != FALSE, c.loggedIn) << id;
            COLORREF shown = CLR_INVALID;
            EXPECT_TRUE(PumpUntil([&] { return (shown = ScreenColourIn(edit)) == c.edit; }))
                << id << " shows " << std::hex << shown;
        }
        SaveScreen(c.picture);

        const HWND current = page.GetDlgItem(COptAcctSetView::CURRENT_ID)->m_hWnd;
        const HWND credit = page.GetDlgItem(COptAcctSetView::CREDIT_ID)->m_hWnd;
        if (c.loggedIn) {
            ASSERT_TRUE(ClickInMiddle(current));
            ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == current; }));
            ASSERT_EQ(zuvo::test::RunProgram({"xdotool", "type", "an"}).exitCode, 0);
            EXPECT_TRUE(PumpUntil([&] { return ::GetWindowTextLengthW(current) == 2; }));
            EXPECT_EQ(m_dlg->PageList().GetCurSel(), COptDlg::ROW_ACCOUNT);
        }
        // Whatever the click on the edit did is done before the check box's
        // click is taken.
        const bool checked = ::SendMessageW(credit, BM_GETCHECK, 0, 0) == BST_CHECKED;
        ASSERT_TRUE(ClickInMiddle(credit));
        ASSERT_TRUE(PumpUntil([&] { return (::SendMessageW(credit, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked; }));
        EXPECT_EQ(::GetFocus(), credit);
        if (!c.loggedIn) {
            EXPECT_EQ(::GetWindowTextLengthW(current), 0);
        }
        // A letter, then Space, which the check box takes: once it flipped
        // back, the letter was handled too.
        ASSERT_EQ(zuvo::test::RunProgram({"xdotool", "key", "n", "space"}).exitCode, 0);
        EXPECT_TRUE(PumpUntil([&] { return (::SendMessageW(credit, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked; }));
        EXPECT_EQ(m_dlg->PageList().GetCurSel(), COptDlg::ROW_ACCOUNT);
        EXPECT_TRUE(page.IsWindowVisible());
        m_dlg->DestroyWindow();
        m_dlg.reset();
    }
}

}  // namespace
