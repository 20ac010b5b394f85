// The list boxes: the base list's selection model over its three kinds and
// its row moves; the caption list's rows rebuilt from the captions' items,
// kept off captions and given tips; the check list and the options page list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CBaseListBox.h"
#include "CDialogBox.h"
#include "CODCheckListbox.h"
#include "CODListBox.h"
#include "COptList.h"
#include "DialogTestSupport.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/WindowMessages.h"

namespace {

using zuvo::test::DialogTest;
using zuvo::test::kListTemplate;
using zuvo::test::WindowRect;
namespace hl = zuvo::ui::headless;

// A list box of the class made and subclassed by `list`, as a dialog's
// control is.
bool MakeListBox(CWnd& list, DWORD style, const RECT& r, UINT id, CWnd& parent) {
    // The rectangle is given by its edges in the parent's client coordinates and turned into a
    // size here. For a child window the menu argument carries the control id, widened first so
    // that the cast to a handle has the right size.
    HWND hwnd = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, parent.GetSafeHwnd(),
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    if (!hwnd) return false;
    // When the object cannot take the window over, the window is destroyed again, so a failed call
    // leaves no stray control on the parent.
    if (list.SubclassWindow(hwnd)) return true;
    DestroyWindow(hwnd);
    return false;
}

// Records the values handed over for freeing instead of freeing them. The tests store plain
// numbers such as 100, which are no pointers, and the vector shows which rows were freed and in
// what order.
class FreeCountingListBox : public CBaseListBox {
public:
    std::vector<DWORD_PTR> freed;

protected:
    void FreeStoredData(DWORD_PTR data) override { freed.push_back(data); }
};

class ListBoxTest : public DialogTest {
protected:
    // A failed assertion in SetUp keeps the test body from running, so the tests can rely on a
    // visible host and on its edit control.
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(host.Create(nullptr));
        host.ShowWindow(SW_SHOW);
    }
    // Where the focus goes when a list is emptied.
    CWnd* Edit() { return host.GetDlgItem(602); }
    // A member of the base fixture, so lists that are members of derived fixtures are destroyed
    // before it. The base TearDown runs earlier still and destroys the windows while all these
    // objects exist.
    CDialogBox host{kListTemplate, nullptr, 0};
};

// ---- CBaseListBox ----

struct SelectionKind {
    const char* name;
    DWORD style;
    CBaseListBox::ESelType type;
};

class BaseListSelection : public ListBoxTest, public ::testing::WithParamInterface<SelectionKind> {
protected:
    // A row's value is its index plus 100, so a freed value names its row: 101 is row 1. The texts
    // repeat after 26 rows, which leaves the value as the only thing that tells row 0 from row 26.
    void Fill(int rows) {
        for (int i = 0; i < rows; ++i)
            ASSERT_EQ(list.Add((u"row " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26))).c_str(),
                               static_cast<DWORD_PTR>(100 + i)),
                      i);
    }
    FreeCountingListBox list;
};

TEST_P(BaseListSelection, SelectsCountsAndDeletesTheSelectionByTheBoxKind) {
    const SelectionKind& kind = GetParam();
    ASSERT_TRUE(MakeListBox(list, WS_VSCROLL | kind.style, RECT{10, 10, 200, 200}, 700, host));
    EXPECT_EQ(list.GetSelType(), kind.type);
    Fill(60);

    // Selecting in a box of the no-selection kind must have no effect, so the same call is
    // expected to give row 5 and a count of 1 in two kinds, and NO_SEL and 0 in the third.
    list.Select(5, TRUE);
    EXPECT_EQ(list.IsSelected(5), kind.type != CBaseListBox::SEL_NONE);
    EXPECT_EQ(list.GetSelection(), kind.type == CBaseListBox::SEL_NONE ? CBaseListBox::NO_SEL : 5);
    EXPECT_EQ(list.GetSelNum(), kind.type == CBaseListBox::SEL_NONE ? 0 : 1);

    // Every row: all 60 are found again, one by one, and none past them.
    list.SelectAll();
    const int all = list.GetSelNum();
    const int first = list.GetSelection();
    // GetSelection(n) finds the n-th selected row counted from 0, so with 60 rows selected n = 59
    // is the last hit and n = 60 gives NO_SEL. The multiple kind then drops its selection through
    // RemoveSelection(-1), so that the check after the switch holds for all three kinds.
    switch (kind.type) {
    case CBaseListBox::SEL_MULTIPLE:
        EXPECT_EQ(all, 60);
        EXPECT_EQ(first, 0);
        for (UINT n = 0; n < 60; ++n) EXPECT_EQ(list.GetSelection(n), static_cast<int>(n)) << n;
        EXPECT_EQ(list.GetSelection(60u), CBaseListBox::NO_SEL);
        list.RemoveSelection(-1);
        break;
    case CBaseListBox::SEL_SINGLE:
        // A single-selection box takes -1 as "none".
        EXPECT_EQ(all, 0);
        EXPECT_EQ(first, CBaseListBox::NO_SEL);
        break;
    default:
        EXPECT_EQ(all, 0);
        EXPECT_EQ(list.GetSelection(1u), CBaseListBox::NO_SEL);
        break;
    }
    EXPECT_FALSE(list.HasSelection());

    // Rows 0 and 1 of three (row 0 only where one row at a time is selected):
    // the rows go with their values freed and row 0 is selected after.
    list.Clear();
    EXPECT_TRUE(list.freed.empty()) << "Clear frees no value";
    Fill(3);
    list.Select(0, TRUE);
    list.Select(1, TRUE);
    // In a single-selection box selecting row 1 took the selection away from row 0. Row 0 is
    // selected again so that the freed value is 100 here too.
    if (kind.type == CBaseListBox::SEL_SINGLE) list.Select(0, TRUE);
    list.DeleteSelection(Edit());
    // With rows 0 and 1 selected, the multiple kind frees 100 and 101 in that order and the row
    // with 102 moves up to row 0. The single kind loses just its one selected row, and the
    // no-selection kind keeps all three.
    switch (kind.type) {
    case CBaseListBox::SEL_MULTIPLE:
        EXPECT_EQ(list.freed, (std::vector<DWORD_PTR>{100, 101}));
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetData(0), 102u);
        break;
    case CBaseListBox::SEL_SINGLE:
        EXPECT_EQ(list.freed, std::vector<DWORD_PTR>{100});
        EXPECT_EQ(list.GetCount(), 2);
        break;
    default:
        EXPECT_TRUE(list.freed.empty());
        EXPECT_EQ(list.GetCount(), 3);
        break;
    }
    if (kind.type != CBaseListBox::SEL_NONE) {
        EXPECT_EQ(list.GetSelection(), 0);
    }

    // Emptying the box hands the focus to the window given.
    if (kind.type != CBaseListBox::SEL_NONE) {
        list.SetFocus();
        list.SelectAll();
        // After SelectAll the single kind has no selection at all, so each round selects row 0
        // itself. The multiple kind may be emptied in the first round. The loop ends only because
        // every DeleteSelection makes the list shorter.
        while (list.GetCount() > 0) {
            list.Select(0, TRUE);
            list.DeleteSelection(Edit());
        }
        EXPECT_EQ(::GetFocus(), Edit()->m_hWnd);
    }
}

// The name function turns each kind's name into the test's suffix, so a name has to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, BaseListSelection,
                         ::testing::Values(SelectionKind{"NoSelection", LBS_NOSEL, CBaseListBox::SEL_NONE},
                                           SelectionKind{"Single", 0, CBaseListBox::SEL_SINGLE},
                                           SelectionKind{"Extended", LBS_EXTENDEDSEL, CBaseListBox::SEL_MULTIPLE}),
                         [](const ::testing::TestParamInfo<SelectionKind>& info) { return info.param.name; });

using BaseList = ListBoxTest;

TEST_F(BaseList, MovesAndReplacementsKeepTheValueAndTheSelectionAndRowsThatDoNotExistChangeNothing) {
    FreeCountingListBox list;
    ASSERT_TRUE(MakeListBox(list, WS_VSCROLL, RECT{10, 10, 200, 200}, 701, host));
    list.Add(u"alpha", 1);
    list.Add(u"beta", 2);
    list.Add(u"gamma", 3);
    // The order is now alpha 1, delta 4, beta 2, gamma 3. Delta's value differs from every row
    // index it will have, so a check cannot mistake an index for a value.
    list.Insert(1, u"delta", 4);
    ASSERT_EQ(list.GetText(1), CString(u"delta"));

    // Delta goes from row 1 to row 2, behind beta, and the selection and the value 4 go with it.
    // The move also gives the list the focus.
    list.Select(1, TRUE);
    list.MoveDown();
    EXPECT_EQ(list.GetSelection(), 2);
    EXPECT_EQ(list.GetText(2), CString(u"delta"));
    EXPECT_EQ(list.GetData(2), 4u);
    EXPECT_EQ(::GetFocus(), list.m_hWnd);
    // The argument is an offset from the selected row and not a target row: 2 - 2 = 0 puts delta
    // first, leaving delta, alpha, beta, gamma.
    list.MoveTo(-2);
    EXPECT_EQ(list.GetSelection(), 0);
    EXPECT_EQ(list.GetData(0), 4u);
    // Past either end: nothing moves.
    list.MoveUp();
    // From row 0 an offset of 4 points to row 4, one past the last of four rows, so the call must
    // be ignored instead of being cut to row 3.
    list.MoveTo(4);
    EXPECT_EQ(list.GetSelection(), 0);
    EXPECT_EQ(list.GetText(0), CString(u"delta"));
    EXPECT_EQ(list.GetCount(), 4);

    // A new text keeps the row's value unless a new value is given.
    EXPECT_EQ(list.Replace(3, u"omega", DWORD_PTR{0}), 3);
    EXPECT_EQ(list.GetText(3), CString(u"omega"));
    // A new value of 0 counts as none given, so the row keeps gamma's 3 under its new text. It
    // follows that Replace cannot be used to set a stored value to 0.
    EXPECT_EQ(list.GetData(3), 3u);
    EXPECT_EQ(list.GetSelection(), 3);
    // A value other than 0 replaces the old one: beta's 2 becomes 9.
    EXPECT_EQ(list.Replace(2, u"psi", DWORD_PTR{9}), 2);
    EXPECT_EQ(list.GetData(2), 9u);
    // The search matches the start of a text, so two letters are enough to find psi.
    EXPECT_EQ(list.Find(u"ps"), 2);
    EXPECT_EQ(list.Find(u"zeta"), LB_ERR);

    // Below the first row, exactly the row count, and far past the end. Cast to UINT, -1 becomes a
    // very large index, so one upper bound check can refuse it as well.
    for (int bad : {-1, 4, 100}) {
        EXPECT_EQ(list.GetData(static_cast<UINT>(bad)), 0u) << bad;
        EXPECT_EQ(list.Delete(bad), LB_ERR) << bad;
        EXPECT_EQ(list.Replace(bad, u"x", DWORD_PTR{7}), LB_ERR) << bad;
        EXPECT_TRUE(list.GetText(bad).IsEmpty()) << bad;
    }
    // Neither the moves, the replacements nor the refused calls freed a value, not even beta's 2,
    // which 9 took the place of. Whoever replaces a value still has to deal with the old one.
    EXPECT_TRUE(list.freed.empty());
    EXPECT_EQ(list.GetCount(), 4);
    // The result is the number of rows left, as with LB_DELETESTRING. The row removed is delta, so
    // its 4 is the first value to be freed.
    EXPECT_EQ(list.Delete(0), 3);
    EXPECT_EQ(list.freed, std::vector<DWORD_PTR>{4});
    EXPECT_FALSE(list.GetSelRect().IsRectEmpty());
}

// ---- CODListBox ----

struct ListRow {
    int key;
    const char16_t* tip;
    bool shown = true;
};

// The using declarations open the base class's helpers to the tests. A row's data is either a
// caption mark or a ListRow pointer, so every reader must ask IsCaption before casting.
class CaptionList : public CODListBox {
public:
    using CODListBox::AddCaption;
    using CODListBox::CompareCaptions;
    using CODListBox::CorrectSel;
    using CODListBox::DrawCaptionInfoList;
    using CODListBox::FindInfoInLists;
    using CODListBox::GetCaption;
    using CODListBox::GetCaptionPos;
    using CODListBox::GetCaptionReqUpdate;
    using CODListBox::GetItemPos;
    using CODListBox::GetTipText;
    using CODListBox::IsPosCaption;
    using CODListBox::IsValidRightClickItem;
    using CODListBox::MoveItemBetweenLists;
    using CODListBox::OnToolHitTest;
    using CODListBox::RemoveItem;
    using CODListBox::SetCaptionExpanded;
    using CODListBox::SetCaptionReqUpdate;
    using CODListBox::UndrawCaptionInfoList;

    explicit CaptionList(UINT picture = 0) : CODListBox(picture) {}
    std::vector<const void*> tipsAsked;
    // Shows the rows from top to bottom as numbers, with -1 for a caption. Real keys are never
    // negative in these tests, so the two cannot be confused.
    std::vector<int> Keys() {
        std::vector<int> keys;
        for (int i = 0; i < GetCount(); ++i) {
            const DWORD_PTR data = GetData(static_cast<UINT>(i));
            keys.push_back(IsCaption(data) ? -1 : reinterpret_cast<ListRow*>(data)->key);
        }
        return keys;
    }

protected:
    // Answers 1 when a belongs after b and 0 otherwise, so equal keys give 0 and there is no
    // negative result.
    int CompareCond(void* a, void* b) override {
        return static_cast<ListRow*>(a)->key > static_cast<ListRow*>(b)->key ? 1 : 0;
    }
    // The null test comes first because an info list may contain null entries, which are then left
    // out like items that are not shown.
    bool ShouldDisplay(void* item) override { return item && static_cast<ListRow*>(item)->shown; }
    // Each item asked about is noted, so a test can prove that a caption row never gets this far,
    // where its mark would be read as a ListRow.
    CString GetTipText(const void* item) override {
        tipsAsked.push_back(item);
        return CString(static_cast<const ListRow*>(item)->tip);
    }
};

class CaptionListTest : public ListBoxTest {
protected:
    void SetUp() override {
        ListBoxTest::SetUp();
        // The variable owner-draw style lets captions and items have different row heights, which
        // the height checks below depend on.
        ASSERT_TRUE(
            MakeListBox(list, WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE, RECT{10, 10, 250, 300}, 710, host));
        first = list.AddCaption(15);
        second = list.AddCaption(16);
        ASSERT_EQ(list.GetCaptionPos(first), 0);
        ASSERT_EQ(list.GetCaptionPos(second), 1);
    }
    std::vector<void*>* Items(SCaptionListItem* caption) { return &caption->m_InfoList; }
    CaptionList list;
    SCaptionListItem* first = nullptr;
    SCaptionListItem* second = nullptr;
    // Fixture members, because the captions keep pointers to the rows and not copies: a row must
    // stay in place for as long as it is listed.
    ListRow r1{1, u"one"}, r2{2, u"two"}, r3{3, u"three"}, r4{4, u"four"}, hidden{5, u"hidden", false};
    ListRow s1{10, u"ten"}, s2{20, u"twenty"};
};

TEST_F(CaptionListTest, ACaptionsItemsAreInsertedInOrderBelowItAndTheNextCaptionMovesDown) {
    EXPECT_EQ(list.GetItemHeight(0), CODListBox::CAPTIONS_HEIGHT);
    *Items(first) = {&r3, nullptr, &r1, &hidden, &r4, &r2};
    // Of the six entries the null and the hidden one are left out, and the remaining four are
    // sorted to 1, 2, 3, 4. Four new rows push the second caption from row 1 to row 5, and its
    // stored position has to follow.
    list.DrawCaptionInfoList(first);
    EXPECT_EQ(list.Keys(), (std::vector<int>{-1, 1, 2, 3, 4, -1}));
    EXPECT_EQ(list.GetCaptionPos(second), 5);
    EXPECT_EQ(list.GetItemHeight(1), CODListBox::DEF_ITEM_HEIGHT);
    EXPECT_TRUE(list.IsPosCaption(5));
    EXPECT_EQ(list.GetCaption(5), second);
    EXPECT_EQ(list.GetItemPos(&r3), 3);
    EXPECT_EQ(list.GetItemPos(&hidden), -1);

    // A collapsed caption shows nothing; its rows go up to the next caption.
    *Items(second) = {&s2, &s1};
    list.DrawCaptionInfoList(second);
    EXPECT_EQ(list.Keys(), (std::vector<int>{-1, 1, 2, 3, 4, -1, 10, 20}));
    // Rows 1 to 4 go and the second caption returns from row 5 to row 1. The rows below it, 10 and
    // 20, must not be touched.
    list.UndrawCaptionInfoList(first);
    EXPECT_EQ(list.Keys(), (std::vector<int>{-1, -1, 10, 20}));
    EXPECT_EQ(list.GetCaptionPos(second), 1);
    list.SetCaptionExpanded(first, false);
    list.DrawCaptionInfoList(first);
    EXPECT_EQ(list.Keys(), (std::vector<int>{-1, -1, 10, 20}));

    // The default order is by address, and the default filter drops nulls.
    CODListBox plain;
    ASSERT_TRUE(MakeListBox(plain, LBS_OWNERDRAWVARIABLE, RECT{260, 10, 390, 200}, 711, host));
    // This box has no captions, so a full redraw has nothing to build and must cope with that.
    plain.Redraw(false);
    EXPECT_EQ(plain.GetCount(), 0);
}

TEST_F(CaptionListTest, RedrawRebuildsTheMarkedCaptionsKeepingTheSelectedItemAndTheTopRow) {
    std::vector<ListRow> many;
    for (int i = 0; i < 30; ++i) many.push_back(ListRow{100 + i, u"many"});
    // The addresses are taken in a second loop, after the vector has its full size. Taking them
    // while it was still growing could leave pointers into storage that has since been moved.
    for (ListRow& row : many) Items(second)->push_back(&row);
    *Items(first) = {&r1, &r3};
    list.Redraw(false);
    // Two captions, two items of the first and thirty of the second.
    ASSERT_EQ(list.GetCount(), 34);
    list.SetTopIndex(10);
    // The index is read back instead of assuming 10, so the later comparison holds whatever top
    // row the box settled on.
    const int top = list.GetTopIndex();
    ASSERT_GT(top, 0);
    // The second caption is at row 3 here, so item 20 is at row 24. After the first caption gains
    // a row the same item is at row 25: the selection must follow the item and not the row number.
    list.Select(list.GetItemPos(&many[20]), TRUE);

    // The first caption gains an item; only it is rebuilt.
    Items(first)->push_back(&r2);
    list.SetCaptionReqUpdate(first, true);
    list.Redraw(true);
    EXPECT_EQ(list.GetCount(), 35);
    // Row 0 is the caption and row 1 holds key 1. The item appended last has key 2, so it must be
    // sorted in before key 3 and not added at the end.
    EXPECT_EQ(list.Keys()[2], 2);
    EXPECT_EQ(list.GetSelection(), list.GetItemPos(&many[20]));
    EXPECT_EQ(list.GetTopIndex(), top);
    EXPECT_TRUE(list.AreCaptionsReqUpdate()) << "the marks stay for the derived list to clear";

    // An item in two captions: both lose it and are marked; one in none: false.
    list.SetAllCaptionsReqUpdate(false);
    // With no list to take it from, the item is simply added to the second caption. The line after
    // it adds the same item to the first, and a lookup then gives the first caption that has it.
    list.MoveItemBetweenLists(&r4, Items(second), nullptr);
    Items(first)->push_back(&r4);
    EXPECT_EQ(list.FindInfoInLists(&r4), first);
    EXPECT_TRUE(list.RemoveItem(&r4));
    EXPECT_TRUE(list.GetCaptionReqUpdate(first));
    EXPECT_TRUE(list.GetCaptionReqUpdate(second));
    EXPECT_EQ(list.FindInfoInLists(&r4), nullptr);
    EXPECT_FALSE(list.RemoveItem(&r4));
}

TEST_F(CaptionListTest, CaptionsComparedByTheirRowsAndItemsKeptInTheirGroups) {
    // Captions at rows 0 and 3 (two items of the first between them).
    *Items(first) = {&r1, &r2};
    list.Redraw(false);
    ASSERT_EQ(list.GetCaptionPos(second), 3);
    struct Case {
        const char* name;
        UINT id1;
        DWORD_PTR data1;
        UINT id2;
        DWORD_PTR data2;
        int result;
        bool decided;
    };
    // All item entries share this one pointer, so the row numbers alone must decide the
    // comparisons that involve items.
    const auto item = reinterpret_cast<DWORD_PTR>(&r1);
    const DWORD_PTR cap = CODListBox::CAP_INDICATOR;
    // Row -1 stands for an entry that is not in the box yet. A new caption goes after the existing
    // ones, which gives 1, while a new item compared with an existing one gives -1. For two items
    // under one caption nothing is decided, and the order of the items themselves is left to a
    // later comparison.
    const Case cases[] = {
        {"captionBeforeItem", 3, cap, 1, item, -1, true},
        {"captionsByRow", 3, cap, 0, cap, 1, true},
        {"captionsByRowReversed", 0, cap, 3, cap, -1, true},
        {"newCaptionLast", static_cast<UINT>(-1), cap, 3, cap, 1, true},
        {"itemAgainstCaption", 1, item, 0, cap, 0, true},
        {"itemsAcrossACaption", 1, item, 4, item, -1, true},
        {"newItemAcrossACaption", static_cast<UINT>(-1), item, 2, item, -1, true},
        {"itemsInOneGroup", 1, item, 2, item, 0, false},
    };
    for (const Case& c : cases) {
        COMPAREITEMSTRUCT cis{ODT_LISTBOX, 710, list.m_hWnd, c.id1, c.data1, c.id2, c.data2, 0};
        // Preset to the opposite of what is expected, so the check fails if the function leaves
        // the flag unwritten.
        bool decided = !c.decided;
        EXPECT_EQ(list.CompareCaptions(&cis, decided), c.result) << c.name;
        EXPECT_EQ(decided, c.decided) << c.name;
    }
}

TEST_F(CaptionListTest, TheSelectionIsKeptOffCaptions) {
    // Rows: 0 caption, 1-2 items, 3 caption, 4 item, and a third caption at
    // the end with nothing below it.
    *Items(first) = {&r1, &r2};
    *Items(second) = {&s1};
    list.Redraw(false);
    list.AddCaption(17);
    ASSERT_EQ(list.Keys(), (std::vector<int>{-1, 1, 2, -1, 10, -1}));
    struct Step {
        int row;
        int selected;
    };
    // In turn: an item is left alone; down onto a caption goes on below it;
    // up onto it goes above it; down onto the last caption keeps the
    // previous row; a caption at row 0 goes back to the last corrected row.
    const Step steps[] = {{2, 2}, {3, 4}, {3, 2}, {4, 4}, {5, 4}, {0, 4}};
    // The steps cannot be reordered, since the direction comes from the row selected before. Row 3
    // reached from row 2 goes on to 4, and the same row 3 reached from row 4 goes back to 2.
    for (const Step& s : steps) {
        list.Select(s.row, TRUE);
        // Called by hand, because a selection set by message does not make a list box send its
        // selection-change notification.
        list.CorrectSel(s.row);
        EXPECT_EQ(list.GetSelection(), s.selected) << "row " << s.row;
    }
}

TEST_F(CaptionListTest, ARightClickCountsOnlyOnAnItemRow) {
    *Items(first) = {&r1, &r2};
    list.Redraw(false);
    // Rows 0 and 3 are the captions and row 2 is an item, so only the middle round may be
    // accepted.
    for (int row : {0, 2, 3}) {
        CRect r;
        ASSERT_NE(list.GetItemRect(row, &r), LB_ERR);
        // The cursor is set in screen coordinates while the item rectangle is in the list's client
        // coordinates, hence the conversion before the cursor is placed.
        CPoint at = r.CenterPoint();
        list.ClientToScreen(&at);
        ::SetCursorPos(at.x, at.y);
        // Row 1 is none of the rows clicked. An accepted click is seen as a move to row 2, and a
        // refused one as a selection still on row 1.
        list.Select(1, TRUE);
        const bool valid = list.IsValidRightClickItem();
        EXPECT_EQ(valid, row == 2) << row;
        EXPECT_EQ(list.GetSelection(), row == 2 ? 2 : 1) << row;
    }
}

TEST_F(CaptionListTest, TipsComeFromTheRowOfTheToolIdAndNoneFromCaptionsOrRowsFrom1000On) {
    *Items(first) = {&r1, &r2, &r3};
    list.Redraw(false);
    // Id 1003 is answered with the tip of row 3, as id 1002 below is with the tip of row 2. A
    // plain row number such as 4 is accepted too.
    EXPECT_EQ(list.GetTipText(1003u), CString(u"three"));
    ASSERT_EQ(list.tipsAsked.size(), 1u);
    EXPECT_EQ(list.tipsAsked[0], &r3);
    EXPECT_TRUE(list.GetTipText(4u).IsEmpty()) << "a caption row";
    EXPECT_TRUE(list.GetTipText(1999u).IsEmpty()) << "no such row";
    // Still one item asked about: the caption row and the row that does not exist were refused
    // before any data was treated as an item.
    EXPECT_EQ(list.tipsAsked.size(), 1u);

    CRect row2;
    list.GetItemRect(2, &row2);
    TTTOOLINFOW info{};
    // The hit test returns the row and fills in the list's window, the plain row as the tool id
    // and the callback mark instead of a text. The text is therefore asked for later, by
    // notification, and only for a tip that is really shown.
    EXPECT_EQ(list.OnToolHitTest(row2.CenterPoint(), &info), 2);
    EXPECT_EQ(info.hwnd, list.m_hWnd);
    EXPECT_EQ(info.uId, 2u);
    EXPECT_EQ(info.lpszText, LPSTR_TEXTCALLBACKW);

    // The tip's text comes through the notification the tooltip sends.
    NMTTDISPINFOW notice{};
    notice.hdr = NMHDR{nullptr, 1002, TTN_NEEDTEXTW};
    list.SendMessage(WM_NOTIFY, 1002, reinterpret_cast<LPARAM>(&notice));
    ASSERT_NE(notice.lpszText, nullptr);
    EXPECT_EQ(std::u16string(notice.lpszText), u"two");

    // 1,100 rows: the row at 1003 gives no tool.
    std::vector<ListRow> rows(1100, ListRow{0, u"row"});
    // The vector was made at its full size and does not grow afterwards, so the addresses stored
    // in the next line stay valid.
    Items(second)->clear();
    for (ListRow& r : rows) Items(second)->push_back(&r);
    list.Redraw(false);
    ASSERT_GE(list.GetCount(), 1100);
    list.SetTopIndex(1003);
    const int top = list.GetTopIndex();
    CRect topRow;
    list.GetItemRect(top, &topRow);
    // A null info pointer is passed on purpose: the hit test must be usable for its result alone.
    // The expected value depends on the top row, and the check that follows makes sure that row is
    // in the range that gives no tool.
    EXPECT_EQ(list.OnToolHitTest(topRow.CenterPoint(), nullptr), top >= 1000 ? -1 : top);
    EXPECT_GE(top, 1000);
}

TEST_F(CaptionListTest, AnEleventhCaptionAddsNoRowAndTenThousandItemsAreBuiltAndPainted) {
    // Ids 17 to 24 are eight more captions, ten together with the two from SetUp, which is exactly
    // MAX_CAPTIONS.
    for (UINT id = 17; id < 25; ++id) list.AddCaption(id);
    const int rows = list.GetCount();
    SCaptionListItem* tenth = list.GetCaption(rows - 1);
    ASSERT_NE(tenth, nullptr);
    // A full list answers with the last caption it has, not with null. A caller must not take the
    // result as proof that a caption was added.
    EXPECT_EQ(list.AddCaption(25), tenth);
    EXPECT_EQ(list.GetCount(), rows);
    EXPECT_EQ(list.CaptionCount(), CODListBox::MAX_CAPTIONS);

    std::vector<ListRow> many;
    many.reserve(10000);
    // Keys run from 10000 down to 1, so the items arrive in exactly the reverse of their final
    // order and each one has to be placed before all the earlier ones.
    for (int i = 0; i < 10000; ++i) many.push_back(ListRow{10000 - i, u"x"});
    for (ListRow& r : many) Items(first)->push_back(&r);
    // Redrawing is off during the build, so the box does not repaint for each of the ten thousand
    // insertions. Turning it on again does not paint what was missed, so the whole list is
    // invalidated explicitly further down.
    list.SendMessage(WM_SETREDRAW, FALSE);
    list.Redraw(false);
    list.SendMessage(WM_SETREDRAW, TRUE);
    EXPECT_EQ(list.GetCount(), rows + 10000);
    // The caption at row 0 and ten thousand items come before it.
    EXPECT_EQ(list.GetCaptionPos(second), 10001);
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    hl::DispatchPending();
    // Key 1 belongs to the item that was added last, so finding it right below the caption shows
    // the rows were sorted.
    EXPECT_EQ(reinterpret_cast<ListRow*>(list.GetData(1))->key, 1);
}

// A list ordered by distance, nearest first, where a missing distance (NaN)
// goes after every row and every row after it: the rows' order is whatever
// inserting each in turn before the first row that goes after it gives,
// whether the row's place is searched for or scanned for.
struct DistanceRow {
    int id;
    double distance;
    bool tall = false;
};

class DistanceList : public CODListBox {
public:
    using CODListBox::AddCaption;
    using CODListBox::GetItemPos;
    using CODListBox::SetCaptionReqUpdate;
    static constexpr int TALL_HEIGHT = 40;
    // Switched off, it makes IsOrderConsistent answer false for each row, which forces the scan.
    // The same data can then be run through both ways of finding a place.
    bool searchAllowed = true;
    std::vector<int> Ids() {
        std::vector<int> ids;
        for (int i = 0; i < GetCount(); ++i) {
            const DWORD_PTR data = GetData(static_cast<UINT>(i));
            ids.push_back(IsCaption(data) ? -1 : reinterpret_cast<DistanceRow*>(data)->id);
        }
        return ids;
    }
    // The base class measures first, so captions and ordinary rows keep their usual height.
    // Captions are ruled out before the cast, since their data is no DistanceRow.
    void MeasureItem(LPMEASUREITEMSTRUCT item) override {
        CODListBox::MeasureItem(item);
        if (item && !IsCaption(item->itemData) && reinterpret_cast<DistanceRow*>(item->itemData)->tall)
            item->itemHeight = TALL_HEIGHT;
    }

protected:
    // Written with <= so that a NaN on either side makes the comparison false and gives 1: a
    // missing distance goes after every row, and every row goes after it. Equal distances give 0,
    // which leaves a later row behind an earlier equal one. Rewriting this as a > test would
    // change the result for NaN.
    int CompareCond(void* a, void* b) override {
        return static_cast<DistanceRow*>(a)->distance <= static_cast<DistanceRow*>(b)->distance ? 0 : 1;
    }
    // A binary search needs every row before the place to answer one way and every row after it
    // the other way. A row with a missing distance breaks that, so it is reported as not
    // consistent.
    bool IsOrderConsistent(void* item) override {
        return searchAllowed && !std::isnan(static_cast<DistanceRow*>(item)->distance);
    }
};

class DistanceListTest : public ListBoxTest {
protected:
    void SetUp() override {
        ListBoxTest::SetUp();
        ASSERT_TRUE(
            MakeListBox(list, WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE, RECT{10, 10, 250, 300}, 712, host));
        caption = list.AddCaption(15);
        list.AddCaption(16);
    }
    // Hands over the rows in arrival order and rebuilds only this caption. The list keeps pointers
    // into the vector, so it must neither grow nor end while its rows are shown.
    void Show(std::vector<DistanceRow>& rows) {
        caption->m_InfoList.clear();
        for (DistanceRow& row : rows) caption->m_InfoList.push_back(&row);
        list.SetCaptionReqUpdate(caption, true);
        list.Redraw(true);
    }
    DistanceList list;
    SCaptionListItem* caption = nullptr;
};

TEST_F(DistanceListTest, EachRowTakesThePlaceInsertingInTurnGivesWhetherSearchedOrScanned) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<double> distances;
        std::vector<int> ids;
    };
    // In the second case row 0 has no distance, so 5 goes before it, 7 between them and 3 in
    // front: 3, 1, 2, 0. Row 4, again without a distance, goes before the first row it meets: 4,
    // 3, 1, 2, 0. Finally 6 goes before row 4, although 3 and 5 are smaller, giving 5, 4, 3, 1, 2,
    // 0.
    const Case cases[] = {
        {"nearest first, equal ones in their arrival order", {5, 2, 5, 1, 2}, {-1, 3, 1, 4, 0, 2, -1}},
        {"a missing distance goes before the next row and splits the list",
         {nan, 5, 7, 3, nan, 6},
         {-1, 5, 4, 3, 1, 2, 0, -1}},
        {"one row", {4}, {-1, 0, -1}},
    };
    for (const Case& c : cases) {
        // Both ways must give the same order, so the expected ids are shared. A search that
        // treated the rows as sorted despite a missing distance would differ from the scan in the
        // second case.
        for (bool search : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (search ? ", searched" : ", scanned"));
            list.searchAllowed = search;
            std::vector<DistanceRow> rows;
            for (size_t i = 0; i < c.distances.size(); ++i)
                rows.push_back(DistanceRow{static_cast<int>(i), c.distances[i]});
            Show(rows);
            EXPECT_EQ(list.Ids(), c.ids);
            // A rebuild over rows already shown gives the same order.
            Show(rows);
            EXPECT_EQ(list.Ids(), c.ids);
            // The caption is emptied and rebuilt before the local vector ends; otherwise its list
            // and the box's rows would keep pointers to rows that no longer exist.
            caption->m_InfoList.clear();
            list.SetCaptionReqUpdate(caption, true);
            list.Redraw(true);
        }
    }
}

TEST_F(DistanceListTest, ARebuildThatReordersKeepsTheSelectedItemAndEachRowsHeightAndDropsAGoneSelection) {
    std::vector<DistanceRow> rows = {{0, 1}, {1, 2, true}, {2, 3}, {3, 4}};
    Show(rows);
    ASSERT_EQ(list.Ids(), (std::vector<int>{-1, 0, 1, 2, 3, -1}));
    // The selected item is at row 3 now. When the distances turn around from 1, 2, 3, 4 to 9, 8,
    // 7, 6 it comes to row 2, so a selection kept by row number would end on another item.
    list.Select(list.GetItemPos(&rows[2]), TRUE);
    // The distances turn around: the rows reorder in place.
    for (DistanceRow& row : rows) row.distance = 10 - row.distance;
    Show(rows);
    EXPECT_EQ(list.Ids(), (std::vector<int>{-1, 3, 2, 1, 0, -1}));
    EXPECT_EQ(list.GetSelection(), list.GetItemPos(&rows[2]));
    // The tall item moves from row 2 to row 3. Its height must move with it, although the box
    // stores heights by row.
    for (int row = 1; row <= 4; ++row) {
        SCOPED_TRACE(row);
        const bool tall = reinterpret_cast<DistanceRow*>(list.GetData(static_cast<UINT>(row)))->tall;
        EXPECT_EQ(list.GetItemHeight(row), tall ? DistanceList::TALL_HEIGHT : CODListBox::DEF_ITEM_HEIGHT);
    }
    // The selected item goes: no other item is selected in its place.
    caption->m_InfoList = {&rows[0], &rows[1], &rows[3]};
    list.SetCaptionReqUpdate(caption, true);
    list.Redraw(true);
    EXPECT_EQ(list.Ids(), (std::vector<int>{-1, 3, 1, 0, -1}));
    // The removed item was at row 2, where another item is now. Keeping the row selected would
    // silently pick an item the user had not chosen.
    EXPECT_EQ(list.GetSelection(), CBaseListBox::NO_SEL);
}

// ---- CODCheckListbox ----

using CheckList = ListBoxTest;

TEST_F(CheckList, RowsSortByTextSpaceFlipsTheSelectedBoxAndAClickedBoxSelectsItsRow) {
    // Made with new so that it can be destroyed inside the test, while its window and several rows
    // still exist.
    auto* list = new CODCheckListbox;
    ASSERT_TRUE(MakeListBox(*list, WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_SORT, RECT{10, 10, 200, 200}, 720, host));
    // Add returns the row the text was sorted into. Alpha goes before beta and gets 0, then Gamma
    // goes before both and gets 0 again, and delta goes last with 3.
    EXPECT_EQ(list->Add(u"beta", false), 0);
    EXPECT_EQ(list->Add(u"alpha", true), 0);
    EXPECT_EQ(list->Add(u"Gamma", false), 0) << "upper case sorts first";
    EXPECT_EQ(list->Add(u"delta", false), 3);
    ASSERT_EQ(list->GetCount(), 4);
    const char16_t* order[] = {u"Gamma", u"alpha", u"beta", u"delta"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list->GetItem(i)->m_Text, CString(order[i])) << i;
    EXPECT_TRUE(list->GetItem(1)->m_CheckBox.IsChecked());
    EXPECT_EQ(list->GetItem(1)->m_CheckBox.GetDlgCtrlID(), static_cast<int>(CODCheckListbox::CHECK_BOX_CTRL_ID));
    // The list is painted before any box's rectangle is used: the click further down needs the box
    // of row 3 in its final place.
    host.UpdateWindow();
    hl::DispatchPending();

    list->Select(2, TRUE);
    list->SendMessage(WM_CHAR, VK_SPACE, 0);
    EXPECT_TRUE(list->GetItem(2)->m_CheckBox.IsChecked());
    EXPECT_TRUE(list->GetItem(1)->m_CheckBox.IsChecked()) << "other rows keep theirs";
    // A second space brings the box back to unchecked, which shows that the key flips the state
    // and does not just set it.
    list->SendMessage(WM_CHAR, VK_SPACE, 0);
    EXPECT_FALSE(list->GetItem(2)->m_CheckBox.IsChecked());

    // A click on row 3's box: the box flips and its row is selected.
    CRect box = WindowRect(list->GetItem(3)->m_CheckBox.m_hWnd);
    ASSERT_FALSE(box.IsRectEmpty()) << "the box was placed on its row";
    // The click is given in screen coordinates, which is what the box's window rectangle already
    // holds, so nothing is converted.
    hl::Click(box.CenterPoint().x, box.CenterPoint().y);
    hl::DispatchPending();
    EXPECT_TRUE(list->GetItem(3)->m_CheckBox.IsChecked());
    EXPECT_EQ(list->GetSelection(), 3);

    // Deleting a row and destroying the list free every row (ASan).
    EXPECT_EQ(list->Delete(0), 3);
    delete list;
}

// ---- COptList ----

class ListHandler : public IListDlgEvents {
public:
    // Adds up over a whole test, so the expected numbers in the case tables are running totals and
    // not calls per step.
    int calls = 0;
    void OnListSelChange() override { ++calls; }
};

using OptList = ListBoxTest;

TEST_F(OptList, UnavailableRowsAreGreyAndNeverReachTheHandlerAndTabPostsToTheParent) {
    COptList list;
    ASSERT_TRUE(
        MakeListBox(list, LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, RECT{10, 10, 200, 200}, 730, host));
    ListHandler handler;
    list.SetListHandler(&handler);
    for (const char16_t* row : {u"General", u"Account Settings", u"Advanced"}) list.Add(row, DWORD_PTR{0});
    EXPECT_EQ(list.GetItemHeight(0), COptList::ROW_HEIGHT);
    // Selecting from code does not call the handler: the total is still 0 when the clicks begin.
    list.Select(0u, TRUE);
    host.UpdateWindow();
    hl::DispatchPending();

    struct Case {
        int row;
        bool connected;
        bool advanced;
        int calls;
    };
    // Clicked in turn: each row that is available and new tells the handler.
    const Case cases[] = {{2, false, false, 0}, {1, false, false, 0}, {0, false, false, 0},
                          {1, true, false, 1},  {2, true, true, 2},   {2, true, true, 2}};
    // The handler is told only of an available row that differs from the last one it knew. The
    // third click returns to row 0, which was selected at the start, so the two refused rows
    // between do not count and the total stays 0. The repeated click on row 2 at the end leaves it
    // at 2 for the same reason.
    for (const Case& c : cases) {
        list.SetConToServer(c.connected);
        list.SetShowAdvanced(c.advanced);
        CRect r;
        list.GetItemRect(c.row, &r);
        CPoint at = r.CenterPoint();
        list.ClientToScreen(&at);
        hl::Click(at.x, at.y);
        hl::DispatchPending();
        // A click on an unavailable row still moves the selection there; what it does not do is
        // reach the handler.
        EXPECT_EQ(list.GetSelection(), c.row);
        EXPECT_EQ(handler.calls, c.calls) << "row " << c.row;
        // This short condition is right for the cases listed, where the advanced flag is set only
        // together with row 2. A new case that sets it for row 1 without a connection would need a
        // fuller one.
        EXPECT_EQ(list.IsRowAvailable(c.row), c.row == 0 || (c.row == 1 && c.connected) || c.advanced);
    }

    // The key message is given straight to PreTranslateMessage, so no message loop is needed. The
    // parent's message is then fetched with a filter of exactly one number; its wParam holds the
    // address of the list object and not a window handle.
    MSG tab{list.m_hWnd, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    list.PreTranslateMessage(&tab);
    MSG posted{};
    ASSERT_TRUE(::PeekMessageW(&posted, host.m_hWnd, COptList::WM_LIST_TAB, COptList::WM_LIST_TAB, PM_REMOVE));
    EXPECT_EQ(posted.wParam, reinterpret_cast<WPARAM>(&list));
    EXPECT_EQ(posted.lParam, 0);
}

// The contrast of two colours (0xRRGGBB), by relative luminance.
double Contrast(uint32_t a, uint32_t b) {
    // Each channel is cut to its low byte inside linear, so the shifted colour can be passed
    // without a mask. The weights add up to 1, which gives 0 for black and 1 for white.
    auto luminance = [](uint32_t rgb) {
        auto linear = [](uint32_t c) {
            const double v = static_cast<double>(c & 0xFF) / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The result
    // runs from 1 for equal colours to 21 for black on white: 1.05 / 0.05.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double ContrastOnWhite(uint32_t rgb) { return Contrast(rgb, 0xFFFFFF); }

TEST_F(OptList, UnavailableRowsReadGreyOnWhiteAndTheKeysPassOverThem) {
    COptList list;
    ASSERT_TRUE(
        MakeListBox(list, LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, RECT{10, 10, 200, 200}, 730, host));
    ListHandler handler;
    list.SetListHandler(&handler);
    for (const char16_t* row : {u"General", u"Account Settings", u"Advanced", u"Display"}) list.Add(row, DWORD_PTR{0});
    list.Select(0u, TRUE);
    host.UpdateWindow();
    hl::DispatchPending();

    // The darkest pixel of each row: black text on the available ones, a
    // grey that still reads (at least 3:1, as bold text needs) on the others.
    const std::string path = std::string(ZUVO_GUI_TEST_OUTPUT) + "/opt-list-rows.png";
    zuvo::test::TestPicture shown;
    ASSERT_TRUE(DumpWindowToPng(list.m_hWnd, zuvo::text::FromUtf8(path).c_str()));
    ASSERT_TRUE(zuvo::test::ReadTestPicture(path, shown));
    // The selected row's text stands out from its grey as well as text on
    // white does (at least 7:1).
    {
        CRect r;
        list.GetItemRect(0, &r);
        // The background is sampled in the row's top right corner, two pixels in and one down,
        // away from the text at the left. A longer text or a frame drawn there would spoil the
        // measurement.
        const uint32_t grey = shown.At(r.right - 2, r.top + 1);
        // 1.0 is the lowest ratio there can be, so any pixel that differs from the background
        // raises it.
        double most = 1.0;
        for (int y = r.top; y < r.bottom && y < shown.height; ++y)
            for (int x = r.left; x < r.right && x < shown.width; ++x)
                most = std::max(most, Contrast(shown.At(x, y), grey));
        EXPECT_GE(most, 7.0) << "the selected row's text on " << std::hex << grey;
    }
    for (int row = 1; row < 4; ++row) {
        CRect r;
        list.GetItemRect(row, &r);
        // Despite its name this holds a contrast and not a brightness: the larger the number, the
        // darker the darkest pixel found.
        double darkest = 1.0;
        for (int y = r.top; y < r.bottom && y < shown.height; ++y)
            for (int x = r.left; x < r.right && x < shown.width; ++x)
                darkest = std::max(darkest, ContrastOnWhite(shown.At(x, y)));
        // Black on white gives 21, so the limit of 15 leaves room for smoothed letter edges.
        // Unavailable rows need at least 3 to be readable and less than 8 to look clearly
        // different from the black ones.
        if (list.IsRowAvailable(row)) EXPECT_GT(darkest, 15.0) << row;
        else EXPECT_TRUE(darkest >= 3.0 && darkest < 8.0) << row << ": " << darkest;
    }

    struct Case {
        const char* what;
        bool connected;
        int from;
        UINT key;
        int to;
        int calls;  // the handler's calls so far
    };
    // Each case starts where the one before it ended, so they cannot be reordered. Without a
    // connection rows 1 and 2 are both skipped, 0 to 3; with one, row 1 becomes a stop and only
    // row 2 is skipped. Down on the last row neither moves nor calls, so the total stays at 6.
    const Case cases[] = {
        {"down over both", false, 0, VK_DOWN, 3, 1},
        {"up over both", false, 3, VK_UP, 0, 2},
        {"end", false, 0, VK_END, 3, 3},
        {"home", false, 3, VK_HOME, 0, 4},
        {"down onto the available one", true, 0, VK_DOWN, 1, 5},
        {"down over the one left", true, 1, VK_DOWN, 3, 6},
        {"down at the last row", true, 3, VK_DOWN, 3, 6},
    };
    // The key presses are sent as input and go to the window with the focus, not to a window named
    // in the call.
    list.SetFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.SetConToServer(c.connected);
        // Stops the test at the first case that starts from the wrong row, since all the later
        // ones build on it.
        ASSERT_EQ(list.GetSelection(), c.from);
        hl::KeyPress(c.key);
        hl::DispatchPending();
        EXPECT_EQ(list.GetSelection(), c.to);
        EXPECT_EQ(handler.calls, c.calls);
    }
    // With nothing available past it, the selection stays where it was.
    list.SetConToServer(false);
    // Without its fourth row the list ends in two unavailable ones, so End finds no row to go to
    // past row 0. It must not settle on the grey last row.
    list.Delete(3);
    list.Select(0u, TRUE);
    hl::KeyPress(VK_END);
    hl::DispatchPending();
    EXPECT_EQ(list.GetSelection(), 0);
}

}  // namespace
