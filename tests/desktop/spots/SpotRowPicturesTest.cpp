// What the spots page looks like: the list with a spot under every caption
// of the build's caption mode, the rows' states (an open row with its
// picture and buttons, a connecting row, a premium row whose connection
// failed at the login with its info button), and the whole page with the
// connected spot's panel, the list and the summary strip.
#include <gtest/gtest.h>

#include "CConfiguration.h"
#include "SpotsTestSupport.h"
#include "zuvo/resources/SkinIds.h"

namespace spots_test {

class SpotRowPictures : public SpotsViewTest {
protected:
    // One spot for each caption of the mode, and a second one in the first.
    std::vector<CRefCountPtr<SGuiAPInfo>> EveryCaption() {
        std::vector<CRefCountPtr<SGuiAPInfo>> out;
        if (CConfiguration::GetUseCategories()) {
            out.push_back(MakeSpot({"Home Network", 4, 8.2f, 1, 0, 0, 0, 0, 3, true}, 1));
            out.push_back(MakeSpot({"Harbour Cafe", 2, 7.4f, 2, 0, 8, 0}, 2));
            out.push_back(MakeSpot({"City Library", 7, 6.1f, 2, 0, 0, 0, 1}, 3));
            out.push_back(MakeSpot({"Neighbour 5G", 3, 5.5f, 2, 0, 0, 0, 0, 3}, 4));
            out.push_back(MakeSpot({"Office Guest", 1, 3.2f, 3}, 5));
        } else {
            out.push_back(MakeSpot({"Home Network", 4, 8.2f, 4, 0, 0, 0, 0, 3, true}, 1));
            out.push_back(MakeSpot({"Harbour Cafe", 2, 7.4f, 6}, 2));
            out.push_back(MakeSpot({"Office Guest", 1, 3.2f, 7}, 3));
            out.push_back(MakeSpot({"Station Portal", 5, 6.1f, 5, 0, 0, 0, 1}, 4));
            out.push_back(MakeSpot({"Laptop Link", 2, 5.0f, 8, 0, 0, 0, 0, 0, false, false, true}, 5));
        }
        return out;
    }
    int PublicType() const { return CConfiguration::GetUseCategories() ? 2 : 6; }
};

TEST_F(SpotRowPictures, TheListShowsEveryCaptionWithItsCountAndItsSpots) {
    Show(EveryCaption());
    const std::vector<std::string> rows = Rows();
    const size_t captions = CConfiguration::GetUseCategories() ? 3u : 5u;
    EXPECT_EQ(static_cast<size_t>(std::count(rows.begin(), rows.end(), "[caption]")), captions);
    EXPECT_EQ(rows.size(), captions + 5);
    EXPECT_TRUE(MatchesFixture(view.List(), "spots-list-captions"));
}

TEST_F(SpotRowPictures, TheRowsShowTheOpenRowAConnectingRowAndAFailedPremiumRowsInfoButton) {
    const int type = PublicType();
    SpotSpec failed{"Airport Premium", 5, 7.0f, type, 4, 0, 0, 2, 0, false, true};
    failed.previousState = 3;
    std::vector<CRefCountPtr<SGuiAPInfo>> records = {
        MakeSpot({"Harbour Cafe", 2, 8.6f, type}, 1),
        MakeSpot({"Station Hall", 2, 7.8f, type, 2}, 2),
        MakeSpot(failed, 3),
        MakeSpot({"Museum Court", 2, 4.4f, type}, 4),
    };
    records[0]->m_cnrId = 4711;
    Show(records);
    const int open = RowOf("Harbour Cafe");
    ASSERT_GE(open, 0);
    view.List().Select(open, TRUE);
    view.List().OnSelChange();
    view.List().UpdateWindow();
    hl::DispatchPending();
    EXPECT_FALSE(view.List().GetConnectButtonRect(open).IsRectEmpty());
    {
        // The open row's bottom strip, the skin's picture along the row's
        // bottom edge, lies below the owner's picture and the buttons.
        CBaseBitmap strip;
        strip.LoadBitmapW(IDB_163);
        ASSERT_TRUE(strip.IsValid());
        CRect row;
        ASSERT_NE(view.List().GetItemRect(open, &row), LB_ERR);
        ASSERT_EQ(row.Height(), CInfoListBox::SELECTED_ROW_HEIGHT);
        const int stripTop = row.bottom - strip.Height();
        EXPECT_GE(stripTop, row.top + 76) << "the owner's picture";
        EXPECT_GE(stripTop, view.List().GetConnectButtonRect(open).bottom) << "the connect button";
        EXPECT_GE(stripTop, view.List().GetSpotPageButtonRect(open).bottom) << "the spot-page button";
        // A row's status pictures, drawn 6 (info and progress) or 7 (failed
        // and connected) pixels below its top, end within the row.
        const struct {
            UINT id;
            int top;
        } status[] = {{IDB_95, 6},  {IDB_96, 6},  {IDB_416, 6}, {IDB_417, 6},
                      {IDB_418, 6}, {IDB_399, 7}, {IDB_398, 7}, {IDB_391, 7}};
        for (const auto& s : status) {
            CBaseBitmap picture;
            picture.LoadBitmapW(s.id);
            ASSERT_TRUE(picture.IsValid()) << s.id;
            EXPECT_LE(s.top + picture.Height(), CInfoListBox::ROW_HEIGHT) << "bitmap " << s.id;
        }
    }
    {
        // The failed premium row offers its info button, the others none.
        auto hold = CConductorDatabase::GetInstance().Hold();
        EXPECT_TRUE(records[2]->m_displayFlag3);
        EXPECT_FALSE(records[1]->m_displayFlag3);
    }
    EXPECT_TRUE(MatchesFixture(view.List(), "spots-list-rows"));
}

TEST_F(SpotRowPictures, ThePageShowsTheConnectedSpotsPanelTheListAndTheStrip) {
    const int type = PublicType();
    std::vector<CRefCountPtr<SGuiAPInfo>> records = EveryCaption();
    records.push_back(MakeSpot({"Corner Bakery", 2, 9.1f, type, 5}, 9));
    Show(records);
    ASSERT_EQ(CConductorDatabase::GetInstance().GetConnectedAP(), records.back());
    view.StatusPanel().Refresh();
    view.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    hl::DispatchPending();
    EXPECT_TRUE(MatchesFixture(view, "spots-page"));
}

// Names in Chinese and with emoji (a single one, a joined sequence, a flag)
// draw at their lines' size in the panel and the rows, covering nothing
// below them.
TEST_F(SpotRowPictures, ChineseAndEmojiNamesDrawAtTheSizeOfTheirLines) {
    const int type = PublicType();
    std::vector<CRefCountPtr<SGuiAPInfo>> records = {
        MakeSpot({"\xE5\x92\x96\xE5\x95\xA1\xE9\xA6\x86 \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2, 8.6f, type}, 1),
        MakeSpot({"Caf\xC3\xA9 \xE2\x98\x95 Net", 2, 7.8f, type}, 2),
        MakeSpot({"Desk \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB Hub", 2, 9.1f, type, 5}, 3),
    };
    Show(records);
    view.StatusPanel().Refresh();
    view.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    hl::DispatchPending();
    EXPECT_TRUE(MatchesFixture(view, "spots-page-emoji"));
}

}  // namespace spots_test
