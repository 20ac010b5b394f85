// A skin-framed system box, the framed caption list and a wizard on a real X
// server: the list scrolled by a real wheel notch, the wizard walked by real
// clicks, and each shown on the screen as its dump draws it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CBaseMsgBox.h"
#include "CBaseWizard.h"
#include "CaptionPictureList.h"
#include "DumpOnScreenTest.h"
#include "X11TestClient.h"
#include "X11TestSupport.h"
#include "platform/ui/WindowDump.h"

namespace {

using zuvo::test::X11Test;

constexpr UINT kListHostTemplate = 9106;

class ListAndBoxX11 : public zuvo::test::DumpOnScreenTest {
protected:
    // Waits until the screen shows the window as its dump draws it.
    bool ScreenShowsTheDump(HWND hwnd, uint64_t xid, const std::string& name) {
        return DumpOnScreenTest::ScreenShowsTheDump(hwnd, xid, m_root.Path() + "/" + name + ".png");
    }
};

TEST_F(ListAndBoxX11, ASkinFramedSystemBoxIsShownAsItsDump) {
    CSysMsgBox box(u"A new network is in range.", false, nullptr);
    ASSERT_TRUE(box.Create(nullptr));
    box.ShowWindow(SW_SHOW);
    box.UpdateWindow();
    const uint64_t xid = MappedXWindow(box.m_hWnd);
    ASSERT_NE(xid, 0u);
    EXPECT_TRUE(ScreenShowsTheDump(box.m_hWnd, xid, "system-box"));
}

TEST_F(ListAndBoxX11, TheFramedListScrolledByARealWheelNotchIsShownAsItsDump) {
    CDialogBox host(kListHostTemplate, nullptr, 0);
    ASSERT_TRUE(host.Create(nullptr));
    host.ShowWindow(SW_SHOW);
    HWND hwnd = CreateWindowExW(
        0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE, 20, 20, 200, 170,
        host.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(740)), nullptr, nullptr);
    zuvo::test::CaptionPictureList list;
    ASSERT_TRUE(list.SubclassWindow(hwnd));
    list.Fill();
    host.UpdateWindow();
    const uint64_t xid = PlacedXWindow(host.m_hWnd);
    ASSERT_NE(xid, 0u);
    PumpUntil([&] { return ActiveXWindow() == xid; }, 3000);
    list.SetFocus();
    ASSERT_EQ(list.GetTopIndex(), 0);

    // xdotool's wheel notch down over the list (placed by the window manager
    // by now), from a thread of its own while this thread serves the windows.
    RECT box{};
    list.GetWindowRect(&box);
    std::atomic<bool> done{false};
    std::thread user([&] {
        zuvo::test::ClickAt((box.left + box.right) / 2, (box.top + box.bottom) / 2, "5");
        done = true;
    });
    const bool clicked = PumpUntil([&] { return done.load() && list.GetTopIndex() > 0; }, 20000);
    user.join();
    ASSERT_TRUE(clicked) << "top row " << list.GetTopIndex();
    EXPECT_TRUE(ScreenShowsTheDump(host.m_hWnd, xid, "framed-list"));
}

class ThreePageWizard : public CBaseWizard {
public:
    ThreePageWizard() : CBaseWizard(9121, 4, nullptr) {}
    void CreateViews(const CRect& area) override {
        for (CBaseForm& page : m_Three)
            if (page.Create(this, area)) AddForm(&page);
        CBaseWizard::CreateViews(area);
    }

private:
    CBaseForm m_Three[3] = {CBaseForm(9111), CBaseForm(9110), CBaseForm(9111)};
};

TEST_F(ListAndBoxX11, AWizardWalkedByRealClicksShowsItsLastPageAsItsDump) {
    ThreePageWizard wizard;
    ASSERT_TRUE(wizard.Create(nullptr));
    wizard.ShowWindow(SW_SHOW);
    wizard.UpdateWindow();
    const uint64_t xid = PlacedXWindow(wizard.m_hWnd);
    ASSERT_NE(xid, 0u);
    PumpUntil([&] { return ActiveXWindow() == xid; }, 3000);

    // Next, Next, Back, Next: real clicks from a thread of their own while
    // this thread serves the wizard; each waits for the page it leads to.
    // The second Next is where the first left the pointer.
    auto click = [&](UINT id, int page) {
        RECT r{};
        ::GetWindowRect(::GetDlgItem(wizard.m_hWnd, static_cast<int>(id)), &r);
        std::atomic<bool> done{false};
        std::thread user([&] {
            zuvo::test::ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, "1");
            done = true;
        });
        const bool reached = PumpUntil([&] { return done.load() && wizard.GetCurrentIndex() == page; }, 20000);
        user.join();
        return reached;
    };
    ASSERT_TRUE(click(CBaseWizard::IDC_NEXT, 1));
    ASSERT_TRUE(click(CBaseWizard::IDC_NEXT, 2));
    ASSERT_TRUE(click(CBaseWizard::IDC_BACK, 1));
    ASSERT_TRUE(click(CBaseWizard::IDC_NEXT, 2));
    CString next;
    CWnd::FromHandle(::GetDlgItem(wizard.m_hWnd, CBaseWizard::IDC_NEXT))->GetWindowText(next);
    EXPECT_EQ(next, CString(u"Finish"));
    EXPECT_TRUE(ScreenShowsTheDump(wizard.m_hWnd, xid, "wizard"));
}

}  // namespace
