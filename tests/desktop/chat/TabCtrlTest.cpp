// The owner-drawn tab control on the headless display: each tab drawn once
// per paint with its rectangle and state, the highlights (kept once, moved
// with their tabs when one is deleted, only for tabs that exist), the shade
// that blinks only highlighted tabs, and three tabs against a fixture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ButtonFades.h"
#include "CZuvoTabCtrl.h"
#include "DialogTemplate.h"
#include "MachineRootFixture.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CImageList.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/afx/CDialog.h"

namespace tab_ctrl_test {

namespace hl = zuvo::ui::headless;

struct SDrawn {
    int index;
    RECT rect;
    bool selected;
};

// The control under test, noting every tab it is asked to draw.
class CRecordingTabCtrl : public CZuvoTabCtrl {
public:
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        drawn.push_back(SDrawn{static_cast<int>(item->itemID), item->rcItem, (item->itemState & ODS_SELECTED) != 0});
        CZuvoTabCtrl::DrawItem(item);
    }
    std::vector<SDrawn> drawn;
};

class ZuvoTabCtrl : public zuvo::test::MachineRootTest {
protected:
    static constexpr UINT kTabsId = 1736;

    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        m_template = zuvo::test::BuildDialogTemplate(u"Tabs", 200, 40, {});
        ASSERT_TRUE(m_host.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(m_template.data())));
        m_host.SetWindowPos(nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_host.ShowWindow(SW_SHOW);
        ASSERT_TRUE(m_tabs.Create(WS_CHILD | WS_VISIBLE, CRect(4, 4, 300, 40), &m_host, kTabsId));
        m_tabs.SendMessage(WM_SETFONT, static_cast<WPARAM>(m_host.SendMessage(WM_GETFONT)), FALSE);
        m_tabs.CreateFonts();
        for (const char16_t* name : {u"Anna", u"Benjamin", u"Carla"}) m_tabs.InsertItem(m_tabs.GetItemCount(), name);
        m_tabs.SetCurSel(0);
        hl::DispatchPending();
        m_tabs.drawn.clear();
    }
    void TearDown() override {
        if (m_tabs.m_hWnd) m_tabs.DestroyWindow();
        if (m_host.m_hWnd) m_host.DestroyWindow();
        hl::DispatchPending();
    }

    zuvo::test::TestPicture Dump(const std::string& name) {
        const std::string out = std::string(ZUVO_CHAT_TEST_OUTPUT) + "/" + name + ".dump.png";
        zuvo::test::TestPicture picture;
        zuvo::test::EndButtonFades(m_host.m_hWnd);
        EXPECT_TRUE(DumpWindowToPng(m_host.m_hWnd, zuvo::text::FromUtf8(out).c_str()));
        EXPECT_TRUE(zuvo::test::ReadTestPicture(out, picture));
        return picture;
    }

    // The dump's pixel at a point of the tab control's client area.
    static uint32_t PixelAt(const zuvo::test::TestPicture& picture, HWND host, HWND ctrl, POINT at) {
        RECT window{};
        ::GetWindowRect(host, &window);
        ::ClientToScreen(ctrl, &at);
        return picture.At(at.x - window.left, at.y - window.top);
    }

    std::vector<WORD> m_template;
    CDialog m_host;
    CRecordingTabCtrl m_tabs;
};

TEST_F(ZuvoTabCtrl, IsOwnerDrawnAndDrawsEachTabOncePerPaintWithItsRectangleAndState) {
    EXPECT_NE(m_tabs.GetStyle() & TCS_OWNERDRAWFIXED, 0u);
    m_tabs.SetCurSel(1);
    m_tabs.Invalidate();
    m_tabs.UpdateWindow();
    ASSERT_EQ(m_tabs.drawn.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const SDrawn& d = m_tabs.drawn[static_cast<size_t>(i)];
        EXPECT_EQ(d.index, i);
        RECT expected{};
        ASSERT_TRUE(m_tabs.GetItemRect(i, &expected));
        EXPECT_TRUE(::EqualRect(&d.rect, &expected)) << i;
        EXPECT_EQ(d.selected, i == 1) << i;
    }
    // The control's font is the selected tabs' semibold one.
    LOGFONTW font{};
    ASSERT_TRUE(::GetObjectW(reinterpret_cast<HFONT>(m_tabs.SendMessage(WM_GETFONT)), sizeof(font), &font));
    EXPECT_EQ(font.lfWeight, FW_SEMIBOLD);
}

TEST_F(ZuvoTabCtrl, HighlightsAreKeptOnceOnlyForTabsThatExistAndFollowTheirTabs) {
    m_tabs.SetHighlight(2, true);
    m_tabs.SetHighlight(2, true);
    EXPECT_EQ(m_tabs.Highlighted(), std::vector<int>{2});
    // Beyond the tabs: nothing to highlight, nothing drawn.
    m_tabs.SetHighlight(3, true);
    m_tabs.SetHighlight(-1, true);
    EXPECT_EQ(m_tabs.Highlighted(), std::vector<int>{2});

    // Clearing a tab that is not highlighted only redraws it.
    hl::DispatchPending();
    m_tabs.drawn.clear();
    m_tabs.SetHighlight(1, false);
    hl::DispatchPending();
    EXPECT_EQ(m_tabs.Highlighted(), std::vector<int>{2});
    EXPECT_FALSE(m_tabs.drawn.empty());

    // The current tab deleted: the highlight stays on its tab, now second.
    m_tabs.SetHighlight(1, true);
    ASSERT_TRUE(m_tabs.DeleteTab(0));
    EXPECT_EQ(m_tabs.Highlighted(), (std::vector<int>{1, 0}));
    ASSERT_TRUE(m_tabs.DeleteTab(0));
    EXPECT_EQ(m_tabs.Highlighted(), std::vector<int>{0});
    EXPECT_FALSE(m_tabs.DeleteTab(5));
}

TEST_F(ZuvoTabCtrl, TheShadeBlinksOnlyHighlightedTabs) {
    RECT third{};
    ASSERT_TRUE(m_tabs.GetItemRect(2, &third));
    const POINT inside{third.left + 2, third.top + 2};

    // Nothing highlighted: toggling changes no pixel.
    const zuvo::test::TestPicture before = Dump("tabs-toggle-before");
    m_tabs.ToggleHighlightShade();
    hl::DispatchPending();
    const zuvo::test::TestPicture after = Dump("tabs-toggle-after");
    EXPECT_EQ(before.pixels, after.pixels);
    EXPECT_EQ(PixelAt(before, m_host.m_hWnd, m_tabs.m_hWnd, inside), 0xEAE9E9u);  // BGR 0xE9E9EA as RGB

    // The third highlighted: its grey follows the shade, the others stay.
    m_tabs.SetHighlight(2, true);
    hl::DispatchPending();
    const int first = m_tabs.GetHighlightShade();
    const uint32_t grey1 = PixelAt(Dump("tabs-shade-1"), m_host.m_hWnd, m_tabs.m_hWnd, inside);
    m_tabs.ToggleHighlightShade();
    const zuvo::test::TestPicture toggled = Dump("tabs-shade-2");
    const uint32_t grey2 = PixelAt(toggled, m_host.m_hWnd, m_tabs.m_hWnd, inside);
    const auto grey = [](int level) { return static_cast<uint32_t>(level * 0x010101); };
    EXPECT_EQ(grey1, grey(first));
    EXPECT_EQ(grey2, grey(first == CZuvoTabCtrl::SHADE_DARK ? CZuvoTabCtrl::SHADE_LIGHT : CZuvoTabCtrl::SHADE_DARK));
    RECT second{};
    ASSERT_TRUE(m_tabs.GetItemRect(1, &second));
    EXPECT_EQ(PixelAt(toggled, m_host.m_hWnd, m_tabs.m_hWnd, POINT{second.left + 2, second.top + 2}), 0xEAE9E9u);
}

TEST_F(ZuvoTabCtrl, ThreeTabsSelectedNormalAndHighlightedMatchTheirPicture) {
    // The chat's tab image before each name.
    CImageList images;
    ASSERT_TRUE(images.Create(10, 10, ILC_COLOR24, 1, 1));
    CBitmap dot;
    ASSERT_TRUE(dot.Attach(::CreateBitmap(10, 10, 1, 32, nullptr)));
    {
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap* old = memory.SelectObject(&dot);
        memory.FillSolidRect(0, 0, 10, 10, 0x3C8C28);
        memory.SelectObject(old);
    }
    images.Add(&dot, static_cast<CBitmap*>(nullptr));
    m_tabs.SetImageList(images);
    TCITEMW item{};
    item.mask = TCIF_IMAGE;
    item.iImage = 0;
    for (int i = 0; i < 3; ++i) m_tabs.SetItem(i, &item);
    m_tabs.SetHighlight(2, true);
    hl::DispatchPending();
    EXPECT_TRUE(zuvo::test::MatchesFixturePicture(
        Dump("tabs-three"), std::string(ZUVO_CHAT_PICTURES) + "/tabs-three.png", ZUVO_CHAT_TEST_OUTPUT));
    m_tabs.SetImageList(nullptr);
}

}  // namespace tab_ctrl_test
