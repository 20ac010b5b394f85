/*
 * Runs a tab control first through raw messages with the fixture's host as owner, then through a
 * framework object that draws its own tabs. The first part builds on itself: the tabs inserted at
 * the start are drawn, read back, clicked, cycled by keyboard and deleted, so each step relies on
 * the selection left by the one before. The fixture records the draw requests and notices that are
 * compared.
 */
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "platform/ui/afx/CTabCtrl.h"

namespace zuvo::test {
namespace {

using TabControlTest = ControlsTest;

TEST_F(TabControlTest, OwnerDrawnTabsSelectByClickAndSurviveDeletion) {
    HWND tabs = Make(WC_TABCONTROLW, u"", 0, 10, 10, 400, 200, 95);
    for (int i = 0; i < 3; ++i) {
        std::u16string text = u"Tab " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        // Image index and item data are given different values, i and 100 + i, so that swapping
        // them would show: the second tab carries image 1 and data 101.
        TCITEMW item{TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE, 0, 0, text.data(), 0, i, 100 + i};
        EXPECT_EQ(SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
    }
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    // Owner drawing may be added at run time.
    SetWindowLongW(tabs, GWL_STYLE, GetWindowLongW(tabs, GWL_STYLE) | static_cast<LONG>(TCS_OWNERDRAWFIXED));
    // Emptied just before a forced repaint. UpdateWindow paints before it returns, so the log then
    // holds one request for each of the three tabs.
    draws_.clear();
    InvalidateRect(tabs, nullptr, TRUE);
    UpdateWindow(tabs);
    ASSERT_EQ(draws_.size(), 3u);
    for (UINT i = 0; i < 3; ++i) {
        RECT r{};
        ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
        EXPECT_EQ(draws_[i].ctlType, ODT_TAB);
        EXPECT_EQ(draws_[i].itemId, i);
        EXPECT_TRUE(EqualRect(&r, &draws_[i].rect)) << i;
        EXPECT_EQ(draws_[i].state & ODS_SELECTED, i == 0 ? ODS_SELECTED : 0u);
        EXPECT_EQ(draws_[i].data, 100u + i);
    }
    // The owner reads a tab's text (at most 63 characters) and image back.
    WCHAR text[64];
    // The image starts at -1, so the 1 expected below can only have come from the control.
    TCITEMW read{TCIF_TEXT | TCIF_IMAGE, 0, 0, text, 64, -1, 0};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&read)));
    EXPECT_EQ(std::u16string(text), u"Tab B");
    EXPECT_EQ(read.iImage, 1);
    EXPECT_FALSE(SendMessageW(tabs, TCM_GETITEMW, 7, reinterpret_cast<LPARAM>(&read)));

    // A click asks first, then tells.
    RECT third{};
    SendMessageW(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
    notifyCodes_.clear();
    ClickIn(tabs, (third.left + third.right) / 2, (third.top + third.bottom) / 2);
    const std::vector<UINT> both = {TCN_SELCHANGING, TCN_SELCHANGE};
    // The whole list is compared, so an extra notice or the reverse order fails too.
    EXPECT_EQ(notifyCodes_, both);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);
    // A refusal keeps the selection; Ctrl+Tab goes round.
    refuseSelChanging_ = TRUE;
    SetFocus(tabs);
    zuvo::ui::headless::KeyDown(VK_CONTROL);
    zuvo::ui::headless::KeyPress(VK_TAB);
    zuvo::ui::headless::KeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);
    refuseSelChanging_ = FALSE;
    zuvo::ui::headless::KeyDown(VK_CONTROL);
    zuvo::ui::headless::KeyPress(VK_TAB);
    zuvo::ui::headless::KeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);

    // Deleting the selected tab leaves a valid selection.
    SendMessageW(tabs, TCM_SETCURSEL, 2, 0);
    // With tab 2 gone only 0 and 1 remain, so the selection falls back to 1.
    ASSERT_TRUE(SendMessageW(tabs, TCM_DELETEITEM, 2, 0));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(SendMessageW(tabs, TCM_DELETEITEM, 5, 0));
    RECT page{0, 0, 400, 200};
    // FALSE turns the window rectangle into the page area below the tabs, and TRUE turns that
    // back, which returns the top to 0.
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    EXPECT_GT(page.top, third.bottom - 1);
    SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&page));
    EXPECT_EQ(page.top, 0);

    // The framework's object draws through its own DrawItem.
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
    struct DrawnTabsTc : CTabCtrl {
        int drawn = 0;
        void DrawItem(LPDRAWITEMSTRUCT) override { ++drawn; }
    } fw;
    ASSERT_TRUE(fw.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(0, 0, 300, 100), &parent, 96));
    fw.InsertItem(0, u"One");
    fw.InsertItem(1, u"Two");
    fw.UpdateWindow();
    // The count covers everything since creation: the inserts only ask for a repaint, and the
    // single paint draws two tabs.
    EXPECT_EQ(fw.drawn, 2);
    parent.DestroyWindow();
}

}  // namespace
}  // namespace zuvo::test
