// The spots view over records the test puts in the model: the rows and
// captions a refresh lists, the connected spot it keeps and the stage
// messages it posts, the mode buttons, and the start-up login.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CConfiguration.h"
#include "CProperty.h"
#include "CUserPrefs.h"
#include "NRegEntries.h"
#include "SpotsTestSupport.h"
#include "platform/ui/WindowMessages.h"

namespace spots_test {

TEST_F(SpotsViewTest, ARefreshListsTheRecordsUnderTheirCaptionsInOrder) {
    SpotSpec weak{"Weak Open", 2, 3.0f, 2};
    SpotSpec strong{"Strong Open", 2, 8.0f, 2};
    SpotSpec locked{"Locked", 3, 9.5f, 2};
    SpotSpec known{"Home", 4, 4.0f, 1};
    SpotSpec other{"Elsewhere", 1, 6.0f, 3};
    SpotSpec adHoc{"Ad Hoc Only", 2, 6.0f, 8};
    Show({MakeSpot(weak), MakeSpot(strong), MakeSpot(locked), MakeSpot(known), MakeSpot(other), MakeSpot(adHoc)});
    if (CConfiguration::GetUseCategories()) {
        // Preferred, public, other; the ad hoc spot has no caption here.
        EXPECT_EQ(Rows(), (std::vector<std::string>{"[caption]", "Home", "[caption]", "Strong Open", "Weak Open",
                                                    "Locked", "[caption]", "Elsewhere"}));
    }
    EXPECT_TRUE(view.List().IsWindowVisible());
    EXPECT_FALSE(view.NoSpotsPicture().IsWindowVisible());
    // No spots: the picture instead of the list, and the idle tray state.
    Show({});
    EXPECT_FALSE(view.List().IsWindowVisible());
    EXPECT_TRUE(view.NoSpotsPicture().IsWindowVisible());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[caption]", "[caption]", "[caption]"}));
}

TEST_F(SpotsViewTest, EqualSpotsKeepTheOrderTheyCameInAndVanishedOnesLeave) {
    std::vector<CRefCountPtr<SGuiAPInfo>> records;
    for (const char* name : {"First", "Second", "Third"}) records.push_back(MakeSpot({name, 2, 5.0f, 2}));
    Show(records);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[caption]", "[caption]", "First", "Second", "Third", "[caption]"}));
    records.erase(records.begin() + 1);
    Show(records);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[caption]", "[caption]", "First", "Third", "[caption]"}));
}

TEST_F(SpotsViewTest, TwoConnectingRecordsPostAStageEachAndTheLastStaysConnected) {
    CRefCountPtr<SGuiAPInfo> first = MakeSpot({"One", 2, 5.0f, 2, 1}, 1);
    CRefCountPtr<SGuiAPInfo> second = MakeSpot({"Two", 2, 6.0f, 2, 2}, 2);
    main.stages.clear();
    Show({first, second});
    EXPECT_EQ(main.stages, (std::vector<LONG>{first->GetKey(), second->GetKey()}));
    EXPECT_EQ(CConductorDatabase::GetInstance().GetConnectedAP(), second);
    EXPECT_TRUE(view.WasConnectingFound());
    // Forced: it ends with no connected spot, even after finding one.
    CRefCountPtr<SGuiAPInfo> connected = MakeSpot({"Three", 2, 6.0f, 2, 5}, 3);
    main.stages.clear();
    Show({connected}, true);
    EXPECT_EQ(main.stages, (std::vector<LONG>{connected->GetKey()}));
    EXPECT_FALSE(CConductorDatabase::GetInstance().GetConnectedAP());
}

TEST_F(SpotsViewTest, ARefreshWhileTheKeyDialogIsOpenChangesNothing) {
    Show({MakeSpot({"Before", 2, 5.0f, 2})});
    const std::vector<LONG> before = RowKeys();
    view.List().SetBusy(true);
    Show({MakeSpot({"After", 2, 5.0f, 2})});
    EXPECT_EQ(RowKeys(), before);
    view.List().SetBusy(false);
    Show({MakeSpot({"After", 2, 5.0f, 2})});
    EXPECT_EQ(RowOf("Before"), -1);
    EXPECT_GE(RowOf("After"), 0);
}

TEST_F(SpotsViewTest, TheModeButtonsFollowTheModeAndRollBackWhenTheQueueRefuses) {
    CConductorDatabase::GetInstance().SetManualMode(false);
    view.ShowSpotsView();
    EXPECT_TRUE(view.AutoButton().IsChecked());
    EXPECT_FALSE(view.AutoButton().IsWindowEnabled());
    EXPECT_TRUE(view.ManualButton().IsWindowEnabled());
    EXPECT_TRUE(view.Summary().IsAutomaticMode());
    view.OnManualButton();
    EXPECT_TRUE(view.ManualButton().IsChecked());
    EXPECT_FALSE(view.ManualButton().IsWindowEnabled());
    EXPECT_FALSE(view.Summary().IsAutomaticMode());
    view.OnAutoConnectButton();
    EXPECT_TRUE(view.AutoButton().IsChecked());
    hl::DispatchPending();
    EXPECT_EQ(main.modeChanges, 2);
    std::vector<std::string> calls = SdkCalls();
    // The start-up login came first, at the view's first draw.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"ActivateManualMode", "Connect"}));
    // A terminated queue refuses: the buttons go back to manual.
    view.OnManualButton();
    view.SetModeButtons(false);
    view.OnAutoConnectButton();
    EXPECT_TRUE(view.ManualButton().IsChecked());
    EXPECT_FALSE(view.ManualButton().IsWindowEnabled());
    EXPECT_TRUE(view.AutoButton().IsWindowEnabled());
    EXPECT_FALSE(view.Summary().IsAutomaticMode());
}

TEST_F(SpotsViewTest, AutoLoginWithoutAStoredPasswordLogsInAsTheGuest) {
    CProperty(u"Auto Login", DWORD{1}, true, NRegEntries::APP_PROP_PATH);
    std::u16string loginKey = NRegEntries::APP_PROP_PATH;
    loginKey += u"\\Login";
    CProperty(u"EMail 0", true, u"ann@example.org", loginKey.c_str());
    ASSERT_TRUE(view.StartupLogin());
    EXPECT_TRUE(view.IsGuestLogin());
    const std::vector<std::string> calls = SdkCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "Login:" + header_test::Narrow(CUserPrefs::GUEST_USER_NAME) + "," +
                                header_test::Narrow(CUserPrefs::GuestPassword().c_str()));
}

namespace {

// Forty spots of one group, strongest first, as "Spot00".."Spot39".
std::vector<CRefCountPtr<SGuiAPInfo>> FortySpots() {
    static std::vector<std::string> names;
    if (names.empty())
        for (int i = 0; i < 40; ++i) names.push_back((i < 10 ? "Spot0" : "Spot") + std::to_string(i));
    std::vector<CRefCountPtr<SGuiAPInfo>> records;
    for (int i = 0; i < 40; ++i)
        records.push_back(MakeSpot({names[static_cast<size_t>(i)].c_str(), 2, 9.0f - static_cast<float>(i) * 0.2f, 2},
                                   static_cast<unsigned char>(i + 1)));
    return records;
}

}  // namespace

// The list scrolled into its middle and refreshed while spots come, go and
// change their order: with the pointer on a row, that row stays under it and
// the rows that stay keep their order until the pointer leaves; without it,
// the first shown row's index stays.
TEST_F(SpotsViewTest, ARefreshKeepsTheScrollPositionAndTheRowUnderThePointer) {
    struct Case {
        const char* what;
        bool pointed;
        // What the refresh brings.
        void (*change)(std::vector<CRefCountPtr<SGuiAPInfo>>&);
    };
    const auto reverseSignals = [](std::vector<CRefCountPtr<SGuiAPInfo>>& records) {
        auto hold = CConductorDatabase::GetInstance().Hold();
        for (size_t i = 0; i < records.size(); ++i) {
            records[i]->m_normalRssi = 1.0f + static_cast<float>(i) * 0.2f;
            records[i]->m_changed = true;
        }
    };
    const Case cases[] = {
        {"pointed at: a stronger spot comes above and every signal turns round", true,
         [](std::vector<CRefCountPtr<SGuiAPInfo>>& records) {
             records.push_back(MakeSpot({"Newcomer", 2, 9.5f, 2}, 100));
             auto hold = CConductorDatabase::GetInstance().Hold();
             for (size_t i = 0; i < 40; ++i) {
                 records[i]->m_normalRssi = 1.0f + static_cast<float>(i) * 0.2f;
                 records[i]->m_changed = true;
             }
         }},
        {"pointed at: spots above leave", true,
         [](std::vector<CRefCountPtr<SGuiAPInfo>>& records) {
             records.erase(records.begin() + 12, records.begin() + 15);
         }},
        {"not pointed at: every signal turns round", false, reverseSignals},
    };
    // The record rows' signals, in row order, never rise.
    const auto StrongestFirst = [this] {
        float last = 100;
        for (const LONG key : RowKeys()) {
            CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetAPByPointer(key);
            if (!ap) continue;
            if (ap->m_normalRssi > last) return false;
            last = ap->m_normalRssi;
        }
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSpotsListBox& list = view.List();
        ::SetCursorPos(0, 0);
        Show({});
        std::vector<CRefCountPtr<SGuiAPInfo>> records = FortySpots();
        Show(records);
        list.SetTopIndex(RowOf("Spot10"));
        const int top = list.GetTopIndex();
        ASSERT_GT(top, 0);
        CRect rect;
        const LONG pointedKey = list.GetRowKey(RowOf("Spot16"));
        ASSERT_NE(list.GetItemRect(RowOf("Spot16"), &rect), LB_ERR);
        POINT at{rect.left + 40, rect.top + rect.Height() / 2};
        list.ClientToScreen(&at);
        if (c.pointed) {
            ::SetCursorPos(at.x, at.y);
            ASSERT_TRUE(list.IsUserHolding());
        }
        c.change(records);
        Show(records);
        POINT local = at;
        list.ScreenToClient(&local);
        const int under = list.RowAt(CPoint(local.x, local.y));
        if (c.pointed) {
            EXPECT_EQ(list.GetRowKey(under), pointedKey)
                << "under the pointer: " << (under < 0 ? "none" : Rows()[under]);
            // The rows that stayed are in their old order.
            std::vector<std::string> old;
            for (const std::string& name : Rows())
                if (name.rfind("Spot", 0) == 0) old.push_back(name);
            EXPECT_TRUE(std::is_sorted(old.begin(), old.end()));
            // The pointer gone, the next refresh orders them.
            ::SetCursorPos(0, 0);
            Show(records);
            EXPECT_TRUE(StrongestFirst());
        } else {
            EXPECT_EQ(list.GetTopIndex(), top);
            EXPECT_TRUE(StrongestFirst());
        }
    }
    ::SetCursorPos(0, 0);
}

}  // namespace spots_test
