// The spots list's interaction: rows past the 65,535th record, connecting
// (the auto-connect question, the key dialog, the confirmation, the spots
// that connect nothing), typed keys, the context menu's commands as one
// table, and clicks on captions and on the open row's buttons.
#include <gtest/gtest.h>

#include "CBaseMsgBox.h"
#include "CMachineProperty.h"
#include "CProperty.h"
#include "LoggerProbe.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "SpotsTestSupport.h"
#include "platform/ui/afx/CMenu.h"
#include "zuvo/resources/LangIds.h"

namespace spots_test {

namespace {

// The commands left in menu 15 after the list prepared it for its selection.
std::vector<UINT> MenuCommands(CSpotsListBox& list) {
    // The menu owns the loaded handle once attached, and DestroyMenu frees it together with its
    // popup. The ids are therefore copied out before that.
    CMenu menu;
    EXPECT_TRUE(menu.Attach(NResMan::LoadResMenu(CSpotsListBox::CONTEXT_MENU_ID)));
    CMenu* popup = menu.GetSubMenu(0);
    std::vector<UINT> out;
    // Without a popup the result stays empty, which no row of the menu table expects.
    if (popup) {
        list.PrepareContextMenu(popup);
        for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) {
            // GetMenuItemID returns 0 for a separator and -1 for an entry that opens a submenu.
            // Both are left out, so what remains are commands.
            const UINT id = popup->GetMenuItemID(static_cast<int>(i));
            if (id != 0 && id != static_cast<UINT>(-1)) out.push_back(id);
        }
    }
    menu.DestroyMenu();
    return out;
}

}  // namespace

class SpotsListTest : public SpotsViewTest {
protected:
    // The row is looked up by name at each call because it moves as the list changes. Where two
    // spots share a name, the tests go through FindRow with the record's key instead.
    void Select(const char* name) {
        const int row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        view.List().Select(row, TRUE);
        view.List().OnSelChange();
    }
    // Press and release go to the same point, one after the other, as a plain click does. Messages
    // the click leaves waiting are handled before this returns, so the caller can check the
    // outcome at once.
    void ClickAt(CPoint point) {
        view.List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        view.List().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
        hl::DispatchPending();
    }
    // A point 40 pixels in and 10 down from the row's corner. Being near the top, it stays clear
    // of the open row's connect button, so a click there opens or closes the row. The rectangle is
    // asked for each time, since opening a row moves those below it.
    CPoint RowPoint(int row) {
        CRect rect;
        view.List().GetItemRect(row, &rect);
        return CPoint(rect.left + 40, rect.top + 10);
    }
};

// The value in question is 0xFFFF, the largest 16 bits can hold. A key such as 0x10002 cut to 16
// bits would become 2 and find the wrong row or none, so each record must be found and connected
// by its full key.
TEST_F(SpotsListTest, RowsKeepWorkingAfterTheRecordKeysPassedTheCaptionsValue) {
    // Records made and dropped until the keys run past 0xFFFF.
    while (SGuiAPInfo().GetKey() <= 0x10000) {
    }
    std::vector<CRefCountPtr<SGuiAPInfo>> records;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Late " + std::to_string(i);
        // The third field falls by one for each record, from 9 to 5, so no two are equal. The spec
        // holds a bare pointer to `name`, which lives for this turn of the loop, so the spot is
        // made within it.
        SpotSpec spec{"", 2, 9.0f - static_cast<float>(i), 2};
        spec.name = name.c_str();
        records.push_back(MakeSpot(spec, static_cast<unsigned char>(i + 1)));
    }
    Show(records);
    for (const auto& ap : records) {
        // Makes sure the records really lie past the limit; with smaller keys the rest would pass
        // without testing anything.
        ASSERT_GT(ap->GetKey(), 0xFFFF);
        const int row = view.List().FindRow(ap->GetKey());
        ASSERT_GE(row, 0);
        view.List().Select(row, TRUE);
        view.List().ConnectToSpot(true);
    }
    EXPECT_EQ(host.connected, (std::vector<std::string>{"Late 0", "Late 1", "Late 2", "Late 3", "Late 4"}));
}

// The blocks share one host and one list and run in this order: the number of connections goes 1,
// still 1, then 2 and 3, and 4 at the end. Moving a block changes the counts the others expect.
TEST_F(SpotsListTest, ConnectingAsksWhatTheSpotNeedsAndLeavesTheConnectedSpotAlone) {
    CRefCountPtr<SGuiAPInfo> open = MakeSpot({"Open", 2, 8, 2}, 1);
    CRefCountPtr<SGuiAPInfo> locked = MakeSpot({"Locked", 3, 7, 2, 0, 0, 0, 0, 3}, 2);
    CRefCountPtr<SGuiAPInfo> connected = MakeSpot({"Connected", 2, 6, 2, 5}, 3);
    // Same name as the connected spot but another address, so it is a row of its own that must
    // still connect nothing.
    CRefCountPtr<SGuiAPInfo> twin = MakeSpot({"Connected", 2, 5, 2}, 4);
    Show({open, locked, connected, twin});
    ASSERT_EQ(CConductorDatabase::GetInstance().GetConnectedAP(), connected);
    {
        SCOPED_TRACE("manual mode: the open spot connects at once");
        Select("Open");
        view.List().ConnectToSpot(true);
        EXPECT_EQ(host.connected, (std::vector<std::string>{"Open"}));
    }
    {
        SCOPED_TRACE("the connected spot and one of its name connect nothing");
        // Selected by key, because a lookup by the shared name could not tell the connected spot
        // from its twin.
        view.List().Select(view.List().FindRow(connected->GetKey()), TRUE);
        view.List().ConnectToSpot(true);
        view.List().Select(view.List().FindRow(twin->GetKey()), TRUE);
        view.List().ConnectToSpot(true);
        EXPECT_EQ(host.connected.size(), 1u);
    }
    {
        SCOPED_TRACE("automatic mode: the question first, with the name as text");
        // The mode stays automatic for the rest of the test. The locked spot below gets no connect
        // question all the same, because "do not ask again" has been stored by then.
        CConductorDatabase::GetInstance().SetManualMode(false);
        header_test::ShownBoxes().clear();
        Select("Open");
        view.List().ConnectToSpot(true);
        ASSERT_EQ(header_test::ShownBoxes().size(), 1u);
        EXPECT_EQ(header_test::Narrow(header_test::ShownBoxes()[0]).rfind("Connect to Open?", 0), 0u);
        // No answer is installed, so the box closer says yes and the connection follows the
        // question.
        EXPECT_EQ(host.connected.size(), 2u);
        // Ticked "do not ask again" earlier: no question, the answer counts as yes.
        std::u16string key = NRegEntries::PropUserId();
        key += u"\\Dont Show";
        CProperty(CSpotsListBox::DONT_ASK_CONNECT, DWORD{1}, true, key.c_str());
        view.List().ConnectToSpot(true);
        // The shown boxes were not cleared since the first question, so a count still at 1 means
        // that no second one came.
        EXPECT_EQ(header_test::ShownBoxes().size(), 1u);
        EXPECT_EQ(host.connected.size(), 3u);
    }
    {
        SCOPED_TRACE("a locked spot asks for its key, which goes with the connection");
        Select("Locked");
        // What the host hands back as typed when the list asks for a key. The record has none
        // stored, so the list must also say so when asking.
        host.typedKey = u"a good key";
        view.List().ConnectToSpot(true);
        EXPECT_EQ(host.keyAsked, 1);
        EXPECT_FALSE(host.lastKeyStored);
        ASSERT_EQ(host.connected.size(), 4u);
        EXPECT_EQ(host.connected.back(), "Locked");
        EXPECT_EQ(host.connectedKeys.back(), "a good key");
        EXPECT_FALSE(view.List().IsBusy());
    }
}

// The list is refreshed while the auto-connect question is open (the engine
// scans meanwhile) and the spot asked about moves to another row: the key
// dialog that follows and the connection are still that spot's.
TEST_F(SpotsListTest, TheKeyAfterTheQuestionGoesToTheSpotAskedAboutThoughItsRowMovedMeanwhile) {
    CRefCountPtr<SGuiAPInfo> open = MakeSpot({"Open", 2, 8, 2}, 1);
    CRefCountPtr<SGuiAPInfo> locked = MakeSpot({"Locked", 3, 7, 2, 0, 0, 0, 0, 3}, 2);
    CRefCountPtr<SGuiAPInfo> other = MakeSpot({"Other", 2, 6, 2}, 3);
    CRefCountPtr<SGuiAPInfo> newcomer = MakeSpot({"Newcomer", 2, 9, 2}, 4);
    Show({open, locked, other});
    CConductorDatabase::GetInstance().SetManualMode(false);
    Select("Locked");
    // The row before the refresh. It is compared afterwards, since the test means nothing if the
    // spot stayed where it was.
    const int askedAt = RowOf("Locked");
    bool refreshed = false;
    // Called for each modal box, so the flag lets the list be refreshed once. Show runs here while
    // ConnectToSpot is still waiting for the answer, so a row number it kept from before would now
    // point to another spot.
    header_test::CurrentModalAnswer() = [&](CDialogBox&) {
        if (!refreshed) {
            refreshed = true;
            // The same records are shown again with one more, so the locked spot keeps its key
            // while its row changes.
            Show({newcomer, open, locked, other});
        }
        return false;  // the box closer answers yes
    };
    host.typedKey = u"the locked key";
    view.List().ConnectToSpot(true);
    // The answer refers to this test's locals, so it is removed as soon as the connection has been
    // made.
    header_test::CurrentModalAnswer() = nullptr;
    ASSERT_TRUE(refreshed);
    ASSERT_NE(RowOf("Locked"), askedAt);
    EXPECT_EQ(host.keyAsked, 1);
    EXPECT_EQ(host.connected, (std::vector<std::string>{"Locked"}));
    EXPECT_EQ(host.connectedKeys, (std::vector<std::string>{"the locked key"}));
    // The selection has to move along with the spot, not stay on the old row number.
    EXPECT_EQ(view.List().GetCurSel(), RowOf("Locked"));
}

TEST_F(SpotsListTest, AnOpenUnknownSpotAsksForConfirmationAndADeclineConnectsNothing) {
    CRefCountPtr<SGuiAPInfo> open = MakeSpot({"Strange Open", 2, 8, 2}, 1);
    CRefCountPtr<SGuiAPInfo> known = MakeSpot({"Known Open", 2, 8, 1, 0, 0, 0, 0, 0, true}, 2);
    Show({open, known});
    // The machine's default asks for the confirmation.
    CMachineProperty(NRegEntries::PROP_DEF_DISPLAY_DISCLAIMER_VAL, DWORD{1}, true, NRegEntries::APP_PROP_PATH);
    // The host goes on declining to the end of the test. Both later connections can therefore come
    // about only without a question.
    host.confirmAnswer = false;
    Select("Strange Open");
    view.List().ConnectToSpot(true);
    EXPECT_EQ(host.confirmations, (std::vector<std::string>{"Strange Open"}));
    EXPECT_TRUE(host.connected.empty());
    // A preferred spot needs none; nor does any once the user said so.
    Select("Known Open");
    view.List().ConnectToSpot(true);
    // One entry, so the declined spot has not been connected belatedly, and the preferred one went
    // through although the host would have said no.
    EXPECT_EQ(host.connected, (std::vector<std::string>{"Known Open"}));
    CProperty(CSpotsListBox::CONFIRMATION_NOT_REQUIRED, DWORD{1}, true, NRegEntries::APP_PROP_PATH);
    Select("Strange Open");
    view.List().ConnectToSpot(true);
    // Still the one question from the start: with the setting stored, the spot declined before now
    // connects without being asked about.
    EXPECT_EQ(host.confirmations.size(), 1u);
    EXPECT_EQ(host.connected, (std::vector<std::string>{"Known Open", "Strange Open"}));
}

// The last number of each spec picks the check: 3 for WPA, 2 for WEP, and 1 for a spot whose key
// isn't checked.
TEST_F(SpotsListTest, ATypedKeyIsCheckedForItsEncryptionBeforeItIsUsed) {
    CRefCountPtr<SGuiAPInfo> wpa = MakeSpot({"Wpa", 3, 8, 2, 0, 0, 0, 0, 3}, 1);
    CRefCountPtr<SGuiAPInfo> wep = MakeSpot({"Wep", 3, 8, 2, 0, 0, 0, 0, 2}, 2);
    CRefCountPtr<SGuiAPInfo> other = MakeSpot({"Other", 3, 8, 2, 0, 0, 0, 0, 1}, 3);
    Show({wpa, wep, other});
    struct Case {
        const char* what;
        CRefCountPtr<SGuiAPInfo> ap;
        std::u16string key;
        bool accepted;
    };
    // The first two cases stand on either side of the WPA limit: 64 characters pass, 65 don't. The
    // last two give the same empty key, which is refused or accepted by the spot's encryption
    // alone.
    const Case cases[] = {
        {"64 characters for WPA", wpa, std::u16string(64, u'k'), true},
        {"65 characters for WPA", wpa, std::u16string(65, u'k'), false},
        {"an empty key for WEP", wep, u"", false},
        {"an empty key where no key is checked", other, u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        header_test::ShownBoxes().clear();
        const size_t before = host.connected.size();
        view.List().ConnectWithKey(CString(c.key.c_str()), c.ap->GetKey(), true);
        // Counted against `before`, as accepted cases add up in the host: a refused key must add
        // nothing and show exactly one warning.
        EXPECT_EQ(host.connected.size(), before + (c.accepted ? 1 : 0));
        EXPECT_EQ(header_test::ShownBoxes().size(), c.accepted ? 0u : 1u);
        // The size check above doesn't stop the test, so the first box is read only when there is
        // one.
        if (!c.accepted && !header_test::ShownBoxes().empty()) {
            EXPECT_EQ(header_test::ShownBoxes()[0], header_test::Text(IDS_409));
        }
    }
    // A key for a spot that has gone meanwhile connects nothing.
    const LONG gone = wep->GetKey();
    Show({wpa});
    const size_t before = host.connected.size();
    view.List().ConnectWithKey(CString(u"whatever"), gone, true);
    EXPECT_EQ(host.connected.size(), before);
}

// The three keys share the beginning "SecretKey", so one search per record finds a trace of any of
// them, whole or cut short after that beginning.
TEST_F(SpotsListTest, ATypedKeyReachesTheConnectionButNoTrace) {
    CRefCountPtr<SGuiAPInfo> wpa = MakeSpot({"Wpa", 3, 8, 2, 0, 0, 0, 0, 3}, 1);
    CRefCountPtr<SGuiAPInfo> wep = MakeSpot({"Wep", 3, 8, 2, 0, 0, 0, 0, 2}, 2);
    Show({wpa, wep});
    // Capturing starts after the list is set up, so the records cover just the three attempts.
    // They are taken before the capture is stopped.
    CLoggerProbe::StartCapture();
    // Through the key dialog, and given directly: accepted, and refused
    // (65 characters for WPA) with its warning.
    Select("Wpa");
    host.typedKey = u"SecretKeyOne-731";
    view.List().ConnectToSpot(true);
    view.List().ConnectWithKey(CString(u"SecretKeyTwo-731"), wep->GetKey(), true);
    // "SecretKeyThree-731" has 18 characters and 47 more make 65, one too many for WPA. This
    // covers the path that refuses a key, and its absence from the connected keys below shows that
    // it was refused.
    view.List().ConnectWithKey(CString((u"SecretKeyThree-731" + std::u16string(47, u'k')).c_str()), wpa->GetKey(),
                               true);
    const std::vector<std::string> records = CLoggerProbe::TakeRecords();
    CLoggerProbe::StopCapture();
    EXPECT_EQ(host.connectedKeys, (std::vector<std::string>{"SecretKeyOne-731", "SecretKeyTwo-731"}));
    // The failing record is printed, which shows where the key got out.
    for (const std::string& record : records) EXPECT_EQ(record.find("SecretKey"), std::string::npos) << record;
}

TEST_F(SpotsListTest, TheContextMenuOffersTheCommandsTheSpotAllows) {
    struct Case {
        const char* what;
        SpotSpec spec;
        std::vector<UINT> commands;
    };
    // The commands are compared as whole lists, so a missing, extra or moved entry fails.
    // Neighbouring rows differ in little, to show what one property does: a page adds 33036, and a
    // premium spot lacks the 33081 that the plain WISPr one has.
    const Case cases[] = {
        {"available, no page", {"A", 2, 5, 2}, {33033}},
        {"available with a page", {"A", 2, 5, 2, 0, 0, 0, 0, 0, false, false, false, false, 77}, {33033, 33036}},
        {"locked", {"A", 3, 5, 2}, {33046}},
        {"locked, preferred", {"A", 3, 5, 1, 0, 0, 0, 0, 0, true}, {33039, 33046, 33082}},
        {"not available", {"A", 1, 5, 2}, {33039}},
        {"captive", {"A", 5, 5, 2}, {33050}},
        {"connected", {"A", 2, 5, 2, 5}, {33044}},
        {"connecting, key stored", {"A", 4, 5, 2, 2}, {33044, 33046}},
        {"WISPr without stored credentials", {"A", 2, 5, 2, 0, 0, 0, 0, 0, false, false, false, true}, {33033, 33081}},
        {"premium WISPr", {"A", 2, 5, 2, 0, 0, 0, 0, 0, false, true, false, true}, {33033}},
        {"preferred with a category", {"A", 2, 5, 1, 0, 8, 0, 0, 0, true}, {33033}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the list with a single spot, so its row is looked up and selected
        // again. This has to come before MenuCommands, which prepares the menu for the selected
        // row.
        Show({MakeSpot(c.spec)});
        const int row = RowOf("A");
        ASSERT_GE(row, 0);
        view.List().Select(row, TRUE);
        std::vector<UINT> commands = MenuCommands(view.List());
        EXPECT_EQ(commands, c.commands);
    }
}

TEST_F(SpotsListTest, ACaptionClickTogglesItsRowsAndTheOpenRowsButtonsConnect) {
    Show({MakeSpot({"First", 2, 8, 2}, 1), MakeSpot({"Second", 2, 6, 2}, 2)});
    // The caption stands directly above its first spot. Its own number stays valid while its rows
    // are hidden, as those lie below it, so the same value serves for all the clicks on it.
    const int caption = RowOf("First") - 1;
    ClickAt(RowPoint(caption));
    EXPECT_EQ(RowOf("First"), -1);
    // A double click on a caption does nothing.
    view.List().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(RowPoint(caption).x, RowPoint(caption).y));
    hl::DispatchPending();
    // Also holds the row's state: had the double click toggled the caption, the next click would
    // hide the rows again and the assertion after it would fail.
    EXPECT_TRUE(host.connected.empty());
    ClickAt(RowPoint(caption));
    ASSERT_GE(RowOf("First"), 0);
    // A click opens the row; a click on its connect button connects.
    ClickAt(RowPoint(RowOf("Second")));
    // Looked up again after the click, since the button's rectangle is asked for by the row's
    // present number.
    const int open = RowOf("Second");
    EXPECT_EQ(view.List().GetCurSel(), open);
    const CRect connect = view.List().GetConnectButtonRect(open);
    // Without a button the rectangle is empty and its centre would be a click somewhere else, so
    // the test stops here.
    ASSERT_FALSE(connect.IsRectEmpty());
    ClickAt(connect.CenterPoint());
    EXPECT_EQ(host.connected, (std::vector<std::string>{"Second"}));
    // A click elsewhere on the open row closes it.
    ClickAt(RowPoint(open));
    // -1 means that no row is selected. It also shows that connecting left the row open: on a
    // closed row this click would have opened it and the selection would be `open`.
    EXPECT_EQ(view.List().GetCurSel(), -1);
}

// A press on the open row's connect button shows its pressed picture (the
// connect or the disconnect button's) until the button comes up, where the
// picture under the mouse follows.
TEST_F(SpotsListTest, AHeldButtonOfTheOpenRowShowsItsPressedPictureUntilItComesUp) {
    struct Case {
        const char* what;
        int state;
    } cases[] = {{"connect", 0}, {"disconnect (connected)", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show({MakeSpot({"Cafe", 2, 8, 2, c.state}, 1), MakeSpot({"Other", 2, 6, 2}, 2)});
        // Opens the row, which gives it the button. The row must not be open already, because a
        // click on an open row closes it.
        ClickAt(RowPoint(RowOf("Cafe")));
        const int open = RowOf("Cafe");
        ASSERT_EQ(view.List().GetCurSel(), open);
        const CRect button = view.List().GetConnectButtonRect(open);
        ASSERT_FALSE(button.IsRectEmpty());
        // Draws the whole list anew at each call and cuts out the button's pixels, row by row.
        // Pixels beyond the picture's width or height are skipped, so a button reaching past the
        // edge doesn't read outside it.
        const auto crop = [&] {
            const zuvo::test::TestPicture whole = PictureOf(view.List());
            std::vector<uint32_t> out;
            for (int y = button.top; y < button.bottom; ++y)
                for (int x = button.left; x < button.right; ++x)
                    if (x < whole.width && y < whole.height) out.push_back(whole.At(x, y));
            return out;
        };
        const std::vector<uint32_t> up = crop();
        const CPoint at = button.CenterPoint();
        // Press and release are sent separately instead of through ClickAt, so that the picture
        // can be taken while the button is down.
        view.List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        const std::vector<uint32_t> held = crop();
        view.List().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        hl::DispatchPending();
        const std::vector<uint32_t> released = crop();
        // Empty cuttings would all be equal and say nothing about the button. `released` is
        // compared with `held` and not with `up`, because the mouse is over the button by then and
        // its picture may differ from the first.
        ASSERT_FALSE(up.empty());
        EXPECT_TRUE(held != up) << "the pressed picture while held";
        EXPECT_TRUE(held != released) << "up again after the release";
        // Closes the row, so that the click at the start of the next case opens one instead of
        // closing it.
        view.List().SetCurSel(-1);
    }
}

}  // namespace spots_test
