// The connection-status panel and the summary strip over records the test
// puts in the model: the bandwidth texts, a refresh that changes nothing,
// the panel's menu over the connected spot, the strip's six counts and the
// tips by tool id.
#include <gtest/gtest.h>

#include "CConfiguration.h"
#include "NResMan.h"
#include "SpotsTestSupport.h"
#include "platform/ui/afx/CMenu.h"
#include "zuvo/resources/LangIds.h"

namespace spots_test {

namespace {

std::vector<UINT> PanelMenuCommands(CConnStatusPanel& panel) {
    CMenu menu;
    EXPECT_TRUE(menu.Attach(NResMan::LoadResMenu(CConnStatusPanel::CONTEXT_MENU_ID)));
    std::vector<UINT> out;
    if (CMenu* popup = menu.GetSubMenu(0); popup && panel.PrepareContextMenu(popup)) {
        for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) out.push_back(popup->GetMenuItemID(static_cast<int>(i)));
    }
    menu.DestroyMenu();
    return out;
}

}  // namespace

TEST(ConnStatusPanelTexts, TheBandwidthTurnsIntoMegabitsAtAMillion) {
    EXPECT_EQ(CConnStatusPanel::BandwidthText(999999).Str(), NResMan::FormatString(IDS_684, 999).Str());
    EXPECT_EQ(CConnStatusPanel::BandwidthText(1000000).Str(), NResMan::FormatString(IDS_686, 1.0).Str());
    EXPECT_EQ(CConnStatusPanel::BandwidthText(0).Str(), NResMan::FormatString(IDS_684, 0).Str());
}

TEST_F(SpotsViewTest, ThePanelRepaintsOnlyWhenWhatItShowsChanged) {
    CRefCountPtr<SGuiAPInfo> spot = MakeSpot({"Cafe", 2, 5.0f, 2, 5});
    Show({spot});
    CConnStatusPanel& panel = view.StatusPanel();
    const int before = panel.InvalidationCount();
    panel.Refresh();
    EXPECT_EQ(panel.InvalidationCount(), before);
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        spot->m_normalRssi = 7.5f;
    }
    panel.Refresh();
    EXPECT_EQ(panel.InvalidationCount(), before + 1);
    EXPECT_EQ(panel.GetSignalText().Str(), NResMan::LoadResString(IDS_1765).Str());
}

// A connection that fails (a wrong key: the address never comes) leaves
// its spot in the panel, which tells the failed step in red, while the
// application's state is not connected; another spot's connection then
// takes the panel.
TEST_F(SpotsViewTest, AFailedConnectionStaysInThePanelWithItsFailedStep) {
    CRefCountPtr<SGuiAPInfo> spot = MakeSpot({"Office WPA2", 3, 7.0f, 2, 2}, 1);
    CRefCountPtr<SGuiAPInfo> other = MakeSpot({"Harbour Cafe", 2, 6.0f, 2}, 2);
    Show({spot, other});
    ASSERT_EQ(CConductorDatabase::GetInstance().GetConnectedAP(), spot);
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        spot->m_previousState = 2;
        spot->m_connectionState = 4;
    }
    Show({spot, other});
    EXPECT_EQ(CConductorDatabase::GetInstance().GetConnectedAP(), spot);
    EXPECT_TRUE(MatchesFixture(view, "spots-page-failed-address"));
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        other->m_connectionState = 1;
    }
    Show({spot, other});
    EXPECT_EQ(CConductorDatabase::GetInstance().GetConnectedAP(), other);
    // A forced refresh (the engine's disconnected notice) clears it.
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        other->m_connectionState = 4;
    }
    Show({spot, other}, true);
    EXPECT_FALSE(CConductorDatabase::GetInstance().GetConnectedAP());
}

TEST_F(SpotsViewTest, ThePanelsMenuOffersTheConnectedSpotsCommands) {
    struct Case {
        const char* what;
        SpotSpec spec;
        std::vector<UINT> commands;
    };
    const Case cases[] = {
        {"plain, no page", {"S", 2, 5, 2, 5}, {33044}},
        {"with a page", {"S", 2, 5, 2, 5, 0, 0, 0, 0, false, false, false, false, 12}, {33044, 33036}},
        {"WISPr without stored credentials", {"S", 2, 5, 2, 5, 0, 0, 0, 0, false, false, false, true}, {33044, 33081}},
        {"premium WISPr", {"S", 2, 5, 2, 5, 0, 0, 0, 0, false, true, false, true}, {33044}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show({MakeSpot(c.spec)});
        EXPECT_EQ(PanelMenuCommands(view.StatusPanel()), c.commands);
    }
    // Nothing connected: no menu.
    Show({});
    EXPECT_TRUE(PanelMenuCommands(view.StatusPanel()).empty());
}

TEST_F(SpotsViewTest, TheStripCountsTheListedSpotsByKind) {
    Show({MakeSpot({"Cafe free", 2, 5, 1, 0, 8, 0}, 1), MakeSpot({"Cafe paid", 2, 5, 1, 0, 8, 1}, 2),
          MakeSpot({"Captive", 5, 5, 2}, 3), MakeSpot({"Open", 2, 5, 2}, 4), MakeSpot({"Key known", 4, 5, 2}, 5),
          MakeSpot({"Locked", 3, 5, 2}, 6), MakeSpot({"Locked mine", 3, 5, 1, 0, 0, 0, 0, 0, true}, 7),
          MakeSpot({"Away", 1, 5, 3}, 8)});
    const int expected[6] = {1, 1, 1, 2, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(view.Summary().GetCount(i), expected[i]) << i;
    // The partition link shows only with a partition.
    EXPECT_FALSE(view.Summary().IsLinkShown());
}

TEST_F(SpotsViewTest, EveryCountOfTheStripStandsBetweenItsIconAndTheIconLeftOfIt) {
    const struct {
        const char* what;
        int counts[6];
    } cases[] = {
        {"one digit", {1, 2, 3, 4, 5, 6}},
        {"four digits", {1234, 2345, 3456, 4567, 5678, 6789}},
        {"five digits beside one", {10000, 1, 10000, 1, 10000, 9999}},
    };
    const bool categories = CConfiguration::GetUseCategories();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Show({});
        CSpotsSummaryPanel& strip = view.Summary();
        strip.SetCounts(c.counts[0], c.counts[1], c.counts[2], c.counts[3], c.counts[4], c.counts[5]);
        view.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        hl::DispatchPending();
        const CRect& r = strip.GetRect();
        EXPECT_EQ(strip.GetIconRect(5).right, r.right - 4);
        for (int i = categories ? 0 : 2; i < 6; ++i) {
            SCOPED_TRACE(i);
            const CRect& count = strip.GetCountRect(i);
            EXPECT_GT(count.Width(), 0);
            EXPECT_EQ(count.right, strip.GetIconRect(i).left);
            if (i == (categories ? 0 : 2)) continue;
            const CRect& left = strip.GetIconRect(i - 1);
            EXPECT_LT(left.right, count.left) << "the count runs over the icon left of it";
            // Counts that fit keep the icons 35 pixels apart.
            if (c.counts[i] < 10) {
                EXPECT_EQ(strip.GetIconRect(i).left - left.left, 35);
            }
        }
        EXPECT_GT(strip.GetCountRect(categories ? 0 : 2).left, r.left + 4);
    }
}

TEST_F(SpotsViewTest, TheStripsTitleRepaintedForANewModeLooksAsAWholeRepaintOfTheNewMode) {
    // The two titles differ in width: what the earlier one leaves behind or
    // the later one loses past the invalidated part would show.
    const struct {
        const char* what;
        bool automaticFirst;
    } cases[] = {{"manual, then automatic", false}, {"automatic, then manual", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Show({MakeSpot({"Harbour", 2, 5, 2})});
        view.SetModeButtons(c.automaticFirst);
        view.Invalidate(TRUE);
        view.UpdateWindow();
        hl::DispatchPending();
        view.SetModeButtons(!c.automaticFirst);
        const zuvo::test::TestPicture changed = PictureOf(view);
        view.Invalidate(TRUE);
        const zuvo::test::TestPicture whole = PictureOf(view);
        ASSERT_FALSE(changed.pixels.empty());
        ASSERT_EQ(changed.pixels.size(), whole.pixels.size());
        int differing = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < whole.height; ++y)
            for (int x = 0; x < whole.width; ++x)
                if (changed.At(x, y) != whole.At(x, y) && differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
        EXPECT_EQ(differing, 0) << "the first at (" << firstX << ", " << firstY << ")";
    }
}

TEST_F(SpotsViewTest, TipsFollowTheToolAndTheConnectedSpot) {
    EXPECT_EQ(view.GetPanelTipText(8).Str(), NResMan::LoadResString(IDS_689).Str());
    EXPECT_EQ(view.GetPanelTipText(13).Str(), NResMan::LoadResString(IDS_1779).Str());
    EXPECT_TRUE(view.GetPanelTipText(7).IsEmpty());
    EXPECT_TRUE(COptimizerView::GetConnectedSpotTip().IsEmpty());
    Show({MakeSpot({"Harbour", 2, 5, 2, 5})});
    EXPECT_EQ(view.GetPanelTipText(7).Str(), NResMan::FormatString(IDS_688, u"Harbour").Str());
    EXPECT_EQ(Narrow(COptimizerView::GetConnectedSpotTip()).find("Harbour | "),
              NResMan::LoadResString(IDS_585).GetLength());
}

}  // namespace spots_test
