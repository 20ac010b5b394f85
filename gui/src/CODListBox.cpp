/*
 * Shows items in groups under caption rows in one list box. Each caption keeps its row in m_Pos
 * and its items in m_InfoList; the rows are built from those lists by Undraw followed by Draw, or
 * in place by Redraw. Item rows carry the item's pointer as their data, caption rows carry
 * CAP_INDICATOR. Changing a list leaves the rows alone until one of these runs, and a row inserted
 * or deleted has to shift the m_Pos of the captions below it. Derived lists choose order,
 * visibility and tip text through the hooks.
 */
#include "CODListBox.h"

#include <algorithm>

#include "CLogger.h"
#include "NResMan.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/ControlNotify.h"

namespace {

constexpr unsigned kFileIdOfListBoxes = 259;
constexpr unsigned kMsgCaptionTableFull = 12501;

// Derived lists encode a tool as area x 1000 + row.
constexpr UINT kToolAreaSpan = 1000;
constexpr int kMaxTipWidth = 500;
constexpr int kTextIndent = 2;
// The first layout runs the frame's placement once without changing anything.
constexpr UINT kFrameChangedFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_FRAMECHANGED |
                                    SWP_NOOWNERZORDER;
constexpr UINT kWheelRedraw = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME;

}  // namespace

BEGIN_MESSAGE_MAP(CODListBox, CBaseListBox)
    ON_WM_ERASEBKGND()
    ON_WM_NCPAINT()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_CTLCOLOR_REFLECT()
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CODListBox::OnToolTipText)
END_MESSAGE_MAP()

CODListBox::CODListBox(UINT backgroundBitmapId) {
    if (backgroundBitmapId != 0) m_BackImg.LoadBitmapW(backgroundBitmapId);
}

CODListBox::~CODListBox() = default;

void CODListBox::PreSubclassWindow() {
    CBaseListBox::PreSubclassWindow();
    EnableToolTips(TRUE);
    // Create turns the frame's top on, so SetTop(false) has to follow it. With no top, the frame's
    // top gap is 0.
    m_Frame.Create(this);
    m_Frame.SetTop(false);
    for (int i = 0; i < LABEL_COUNT; ++i) {
        m_Labels[i].Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, FIRST_LABEL_ID + static_cast<UINT>(i));
        m_Labels[i].ShowWindow(SW_HIDE);
    }
}

// ---- Captions ----

bool CODListBox::IsCaption(DWORD_PTR data) { return data == CAP_INDICATOR; }

// Does not return null: with the table full, the last caption is returned and the new one is
// dropped. Before the window exists the caption is still recorded, but with no row (m_Pos -1), and
// the drawing methods skip it.
SCaptionListItem* CODListBox::AddCaption(UINT stringId) {
    if (m_CaptionCount >= MAX_CAPTIONS) {
        CLogger& log = CLogger::GetInstance();
        if (log.IsEnabled())
            log.LogTrace(LOG_MODULE_GENERAL, kFileIdOfListBoxes, __LINE__, LOG_LEVEL_WARNING, kMsgCaptionTableFull,
                         "%u", stringId);
        return &m_Captions[MAX_CAPTIONS - 1];
    }
    SCaptionListItem& caption = m_Captions[m_CaptionCount];
    // A box with texts keeps an empty text for the caption's row (the value
    // would be read as a text's address); the value marks the caption.
    if (!m_hWnd) caption.m_Pos = LB_ERR;
    else caption.m_Pos = HasStrings() ? AddString(u"") : AddString(reinterpret_cast<LPCWSTR>(CAP_INDICATOR));
    if (caption.m_Pos >= 0) {
        SetItemData(caption.m_Pos, CAP_INDICATOR);
        SetItemHeight(caption.m_Pos, CAPTIONS_HEIGHT);
    } else {
        caption.m_Pos = -1;
    }
    caption.m_Text = NResMan::LoadResString(stringId);
    ++m_CaptionCount;
    return &caption;
}

SCaptionListItem* CODListBox::GetCaption(int row) {
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (m_Captions[i].m_Pos == row) return &m_Captions[i];
    return nullptr;
}

bool CODListBox::IsPosCaption(int row) const {
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (m_Captions[i].m_Pos == row) return true;
    return false;
}

// For a row that is no caption, this and the two getters below fall back on the first table entry,
// so ask IsPosCaption first where the difference matters.
CString CODListBox::GetCaptionText(int row) {
    SCaptionListItem* caption = GetCaption(row);
    return caption ? caption->m_Text : m_Captions[0].m_Text;
}

bool CODListBox::GetCaptionExpandedByPos(int row) {
    SCaptionListItem* caption = GetCaption(row);
    return caption ? caption->m_Expanded : m_Captions[0].m_Expanded;
}

// Counts the whole list, whether or not the group is expanded and including items ShouldDisplay
// would leave out.
int CODListBox::GetCaptionItemsBellow(int row) {
    SCaptionListItem* caption = GetCaption(row);
    return static_cast<int>((caption ? caption : &m_Captions[0])->m_InfoList.size());
}

void CODListBox::SetCaptionItemsBellow(int captionIndex, int count) {
    if (captionIndex >= 0 && captionIndex < MAX_CAPTIONS) m_Captions[captionIndex].m_ItemsBellow = count;
}

void CODListBox::SetCaptionExpanded(SCaptionListItem* caption, bool expanded) {
    if (caption) caption->m_Expanded = expanded;
}

bool CODListBox::GetCaptionExpanded(SCaptionListItem* caption) const { return caption && caption->m_Expanded; }

void CODListBox::SetCaptionReqUpdate(SCaptionListItem* caption, bool update) {
    if (caption) caption->m_UpdateRequired = update;
}

bool CODListBox::GetCaptionReqUpdate(SCaptionListItem* caption) const { return caption && caption->m_UpdateRequired; }

std::vector<void*>* CODListBox::GetCaptionInfoVector(SCaptionListItem* caption) {
    return caption ? &caption->m_InfoList : nullptr;
}

int CODListBox::GetCaptionPos(SCaptionListItem* caption) const { return caption ? caption->m_Pos : -1; }

void CODListBox::SetAllCaptionsReqUpdate(bool update) {
    for (unsigned i = 0; i < m_CaptionCount; ++i) m_Captions[i].m_UpdateRequired = update;
}

bool CODListBox::AreCaptionsReqUpdate() const {
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (m_Captions[i].m_UpdateRequired) return true;
    return false;
}

// Serves a row being deleted: with captions at 0 and 5, deleting row 3 makes them 0 and 4.
// Captions without a row stay at -1.
void CODListBox::MoveCaptionUp(int row) {
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (m_Captions[i].m_Pos > row) --m_Captions[i].m_Pos;
}

// Serves a row just inserted. The comparison includes the row itself, because a caption at that
// place was pushed down: inserting at 5 turns a caption at 5 into 6.
void CODListBox::MoveCaptionDown(int row) {
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (m_Captions[i].m_Pos >= row) ++m_Captions[i].m_Pos;
}

// The result counts only when decided comes back true; otherwise the captions have no say and the
// caller has to compare the items itself.
int CODListBox::CompareCaptions(LPCOMPAREITEMSTRUCT cis, bool& decided) {
    decided = true;
    if (!cis) {
        decided = false;
        return 0;
    }
    const bool caption1 = IsCaption(cis->itemData1);
    const bool caption2 = IsCaption(cis->itemData2);
    // A caption goes before any item; two captions keep their rows' order,
    // the rows compared unsigned so that a new row (index -1) goes last.
    if (caption1 && !caption2) return -1;
    // A new row's index -1 reads as 4294967295, so against row 3 it yields 1 and goes below.
    if (caption1 && caption2) return static_cast<UINT>(cis->itemID1) > static_cast<UINT>(cis->itemID2) ? 1 : -1;
    if (!caption1 && caption2) return 0;
    // Two items: a caption between them keeps them in their groups.
    const int low = std::min(static_cast<int>(cis->itemID1), static_cast<int>(cis->itemID2));
    const int high = std::max(static_cast<int>(cis->itemID1), static_cast<int>(cis->itemID2));
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (m_Captions[i].m_Pos > low && m_Captions[i].m_Pos < high) return -1;
    decided = false;
    return 0;
}

// The end is exclusive and is found by position, not by table order. With captions at 0, 4 and 9
// among 12 rows, the group at 4 ends at 9 and the one at 9 ends at 12.
int CODListBox::GroupEnd(const SCaptionListItem& caption) {
    int end = GetCount();
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (m_Captions[i].m_Pos > caption.m_Pos && m_Captions[i].m_Pos < end) end = m_Captions[i].m_Pos;
    return end;
}

// Merges items into group and keeps the rows already there in their relative order, which
// DrawCaptionInfoList relies on to recognise them. An item goes after its equals: 20 put into 10,
// 20, 20, 30 lands before 30. Items that group already holds are not looked for and would be added
// a second time.
void CODListBox::PlaceItems(std::vector<void*>& group, const std::vector<void*>& items) {
    // A row is searched for only while every row and item is consistently
    // ordered and the rows are in order; otherwise each is scanned for, as
    // the rows' order must not depend on how the place was found.
    bool search = std::all_of(group.begin(), group.end(), [this](void* row) { return row && IsOrderConsistent(row); });
    for (size_t k = 1; search && k < group.size(); ++k) search = CompareCond(group[k - 1], group[k]) <= 0;
    for (void* item : items) {
        if (!item || !ShouldDisplay(item)) continue;
        search = search && IsOrderConsistent(item);
        std::vector<void*>::iterator at;
        if (search) {
            at = std::partition_point(group.begin(), group.end(),
                                      [&](void* row) { return CompareCond(row, item) <= 0; });
        } else {
            // Before the first row that goes after it, else at the group's end.
            at = std::find_if(group.begin(), group.end(), [&](void* row) { return row && CompareCond(row, item) > 0; });
        }
        group.insert(at, item);
    }
}

// Gives the list's displayable items new rows, even those that already have one, so rows from an
// earlier pass have to be removed by UndrawCaptionInfoList first. Rows present stay as they are,
// and a collapsed caption adds nothing.
void CODListBox::DrawCaptionInfoList(SCaptionListItem* caption) {
    if (!caption || !m_hWnd || !caption->m_Expanded || caption->m_Pos < 0) return;
    // The group's rows are read once; the places are found in memory and the
    // new rows inserted afterwards, in order.
    const int first = caption->m_Pos + 1;
    const int end = GroupEnd(*caption);
    std::vector<void*> group;
    group.reserve(static_cast<size_t>(end - first) + caption->m_InfoList.size());
    for (int row = first; row < end; ++row) group.push_back(GetItemDataPtr(row));
    std::vector<bool> shown(group.size(), true);
    {
        std::vector<void*> rows = group;
        PlaceItems(group, caption->m_InfoList);
        // Mark which places hold the rows the box has (in their order).
        shown.assign(group.size(), false);
        size_t next = 0;
        // As the old rows keep their order, one forward pass pairs them: old rows A, C in the
        // merged A, B, C mark places 0 and 2, and B is left to insert.
        for (size_t k = 0; k < group.size() && next < rows.size(); ++k)
            if (group[k] == rows[next]) {
                shown[k] = true;
                ++next;
            }
    }
    const bool strings = HasStrings();
    int skipped = 0;
    for (size_t k = 0; k < group.size(); ++k) {
        if (shown[k]) continue;
        // Each failed insertion leaves the later places one too high: with first at 3 and one
        // skipped, the item at k = 2 goes to row 4.
        const int row = first + static_cast<int>(k) - skipped;
        // A box without texts keeps the item as the row itself.
        const int made = strings ? InsertString(row, u"") : InsertString(row, static_cast<LPCWSTR>(group[k]));
        if (made < 0) {
            ++skipped;
            continue;
        }
        if (strings) SetItemDataPtr(made, group[k]);
        MoveCaptionDown(made);
    }
}

// A variable-height list box asks for a row's height when the row is inserted, not when its data
// is replaced, so a reused row has to be measured again here.
void CODListBox::FitRowHeight(int row, void* item) {
    if (!(GetStyle() & LBS_OWNERDRAWVARIABLE)) return;
    const int height = GetItemHeight(row);
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_LISTBOX;
    measure.CtlID = static_cast<UINT>(GetDlgCtrlID());
    measure.itemID = static_cast<UINT>(row);
    measure.itemHeight = static_cast<UINT>(height);
    measure.itemData = reinterpret_cast<ULONG_PTR>(item);
    MeasureItem(&measure);
    if (static_cast<int>(measure.itemHeight) != height) SetItemHeight(row, measure.itemHeight);
}

// Places the items into an empty list, not among the current rows, so unlike DrawCaptionInfoList
// it can run on a filled group without doubling its items. For a collapsed caption the wanted list
// stays empty and the group's rows are deleted.
void CODListBox::RebuildCaptionRows(SCaptionListItem* caption) {
    if (!caption || !m_hWnd || caption->m_Pos < 0) return;
    std::vector<void*> wanted;
    if (caption->m_Expanded) PlaceItems(wanted, caption->m_InfoList);
    const int first = caption->m_Pos + 1;
    const int end = GroupEnd(*caption);
    // With 5 rows and 7 items, 5 rows are kept and 2 inserted; with 3 items, 3 are kept and 2
    // deleted.
    const int kept = std::min(end - first, static_cast<int>(wanted.size()));
    const bool strings = HasStrings();
    // Rows that stay get the item due at their place (and its height);
    // only the count's difference is deleted or inserted.
    for (int k = 0; k < kept; ++k) {
        const int row = first + k;
        if (GetItemDataPtr(row) == wanted[static_cast<size_t>(k)]) continue;
        SetItemDataPtr(row, wanted[static_cast<size_t>(k)]);
        FitRowHeight(row, wanted[static_cast<size_t>(k)]);
    }
    for (int row = end - 1; row >= first + kept; --row) Delete(row);
    int at = first + kept;
    for (size_t k = static_cast<size_t>(kept); k < wanted.size(); ++k) {
        const int made = strings ? InsertString(at, u"") : InsertString(at, static_cast<LPCWSTR>(wanted[k]));
        if (made < 0) continue;
        if (strings) SetItemDataPtr(made, wanted[k]);
        MoveCaptionDown(made);
        ++at;
    }
    Invalidate();
}

void CODListBox::UndrawCaptionInfoList(SCaptionListItem* caption) {
    if (!caption || !m_hWnd || caption->m_Pos < 0) return;
    // GroupEnd is read once, before the first deletion. Going from the bottom up keeps the
    // remaining indices right, and the caption's own row stays.
    for (int row = GroupEnd(*caption) - 1; row > caption->m_Pos; --row) Delete(row);
    Invalidate();
}

// Restores the selection and scroll position that the last Undraw or Redraw saved, so Undraw comes
// first. The update marks stay set; the caller clears them, for instance with
// SetAllCaptionsReqUpdate.
void CODListBox::Draw(bool onlyUpdateRequired) {
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (!onlyUpdateRequired || m_Captions[i].m_UpdateRequired) DrawCaptionInfoList(&m_Captions[i]);
    if (!m_hWnd) return;
    if (m_SelectedItem) {
        const int row = GetItemPos(m_SelectedItem);
        if (row >= 0) Select(row, TRUE);
    }
    if (m_TopIndex < GetCount()) SetTopIndex(m_TopIndex);
}

void CODListBox::Undraw(bool onlyUpdateRequired) {
    if (!m_hWnd) return;
    const int selected = GetSelection();
    const DWORD_PTR data = selected == NO_SEL ? 0 : GetData(static_cast<UINT>(selected));
    // The item is remembered by pointer, since its row number may differ by the time Draw selects
    // it again. A selected caption is not remembered.
    m_SelectedItem = IsCaption(data) ? nullptr : reinterpret_cast<void*>(data);
    m_TopIndex = GetTopIndex();
    // The lowest caption's rows go first, so that no row deleted has many
    // rows still below it to move up.
    SCaptionListItem* order[MAX_CAPTIONS];
    for (unsigned i = 0; i < m_CaptionCount; ++i) order[i] = &m_Captions[i];
    std::sort(order, order + m_CaptionCount,
              [](const SCaptionListItem* a, const SCaptionListItem* b) { return a->m_Pos > b->m_Pos; });
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (!onlyUpdateRequired || order[i]->m_UpdateRequired) UndrawCaptionInfoList(order[i]);
    for (CODStatic& label : m_Labels)
        if (label.GetSafeHwnd()) label.ShowWindow(SW_HIDE);
}

void CODListBox::Redraw(bool onlyUpdateRequired) {
    if (!m_hWnd) return;
    // As Undraw and then Draw, without deleting and inserting the rows that
    // only change their items.
    const int selected = GetSelection();
    const DWORD_PTR data = selected == NO_SEL ? 0 : GetData(static_cast<UINT>(selected));
    m_SelectedItem = IsCaption(data) ? nullptr : reinterpret_cast<void*>(data);
    m_TopIndex = GetTopIndex();
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (!onlyUpdateRequired || m_Captions[i].m_UpdateRequired) RebuildCaptionRows(&m_Captions[i]);
    for (CODStatic& label : m_Labels)
        if (label.GetSafeHwnd()) label.ShowWindow(SW_HIDE);
    const int row = m_SelectedItem ? GetItemPos(m_SelectedItem) : -1;
    if (row >= 0) {
        Select(row, TRUE);
    } else if (m_SelectedItem) {
        // The selected item's row went, and with it the selection: a row
        // that now holds another item is not selected in its stead.
        const int now = GetSelection();
        if (now != NO_SEL && !IsCaption(GetData(static_cast<UINT>(now)))) SetCurSel(-1);
    }
    if (m_TopIndex < GetCount()) SetTopIndex(m_TopIndex);
}

int CODListBox::Delete(int index) {
    // A bad index has to be refused before MoveCaptionUp, which would otherwise shift captions for
    // a row that is not deleted.
    if (!m_hWnd || index < 0 || index >= GetCount()) return LB_ERR;
    MoveCaptionUp(index);
    return DeleteRow(index);
}

// ---- Item lists ----

void CODListBox::AddToInfoList(std::vector<void*>* list, void* item) {
    if (list) list->push_back(item);
}

bool CODListBox::FindInfoInList(std::vector<void*>* list, void* item) {
    return list && std::find(list->begin(), list->end(), item) != list->end();
}

SCaptionListItem* CODListBox::FindInfoInLists(void* item) {
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (FindInfoInList(&m_Captions[i].m_InfoList, item)) return &m_Captions[i];
    return nullptr;
}

void* CODListBox::RemoveInfoFromList(std::vector<void*>* list, void* item) {
    if (!list) return nullptr;
    auto at = std::find(list->begin(), list->end(), item);
    if (at == list->end()) return nullptr;
    list->erase(at);
    return item;
}

// Drops each occurrence from the captions' lists and marks the captions concerned. The item is not
// freed, and its rows keep the pointer until the next Redraw or Undraw, so it has to stay alive
// until then for the hooks that receive it.
bool CODListBox::RemoveItem(void* item) {
    bool held = false;
    for (unsigned i = 0; i < m_CaptionCount; ++i) {
        std::vector<void*>& list = m_Captions[i].m_InfoList;
        const auto before = list.size();
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
        if (list.size() != before) {
            m_Captions[i].m_UpdateRequired = true;
            held = true;
        }
    }
    return held;
}

// With one list for both, moving A in A, B gives A, B, A and then B, A. A different source need
// not hold the item; it is appended to the target anyway.
void CODListBox::MoveItemBetweenLists(void* item, std::vector<void*>* to, std::vector<void*>* from) {
    AddToInfoList(to, item);
    RemoveInfoFromList(from, item);
}

int CODListBox::GetItemPos(void* item) {
    if (!m_hWnd) return -1;
    // A box without texts finds the row by its value in one request.
    if (!HasStrings()) {
        const int row = FindStringExact(-1, static_cast<LPCWSTR>(item));
        return row == LB_ERR ? -1 : row;
    }
    const int count = GetCount();
    for (int row = 0; row < count; ++row)
        if (GetItemDataPtr(row) == item) return row;
    return -1;
}

// Moves a selection that landed on a caption on to an item row in the direction of travel. With
// captions at 0 and 4, landing on 4 from row 3 selects 5, and from row 5 it selects 3. At row 0,
// or where no item row is found, the last item row is selected again.
void CODListBox::CorrectSel(int row) {
    if (!IsPosCaption(row)) {
        // An item row stays selected and is where the next correction
        // starts from.
        if (row >= 0 && row < GetCount()) m_LastCorrectSel = row;
        return;
    }
    if (row != 0) {
        int found = -1;
        if (row < m_LastCorrectSel) {
            for (int r = row - 1; r >= 0 && found < 0; --r)
                if (!IsPosCaption(r)) found = r;
        } else {
            const int count = GetCount();
            for (int r = row + 1; r < count && found < 0; ++r)
                if (!IsPosCaption(r)) found = r;
        }
        if (found >= 0) m_LastCorrectSel = found;
    }
    Select(m_LastCorrectSel, TRUE);
}

// Also selects the row under the cursor when it returns true, since a right click does not select
// in a list box by itself.
bool CODListBox::IsValidRightClickItem() {
    if (!m_hWnd) return false;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    BOOL outside = FALSE;
    const int row = static_cast<int>(ItemFromPoint(CPoint(cursor.x, cursor.y), outside));
    if (outside || row >= GetCount() || IsPosCaption(row)) return false;
    CRect rect;
    // ItemFromPoint answers with the nearest row, so a point in the empty space below the last row
    // is only caught by testing the row's rectangle.
    if (GetItemRect(row, &rect) == LB_ERR || !rect.PtInRect(CPoint(cursor.x, cursor.y))) return false;
    Select(row, TRUE);
    return true;
}

// ---- Hooks of derived lists ----

CString CODListBox::GetTipText(const void*) { return CString(); }

void CODListBox::ReleaseMem(const void*) {}

void CODListBox::ReleaseMem() {}

// Orders by address unless a derived list replaces it. PlaceItems asks only whether the result is
// above 0, so 0 serves for both "before" and "equal".
int CODListBox::CompareCond(void* a, void* b) {
    return reinterpret_cast<uintptr_t>(b) < reinterpret_cast<uintptr_t>(a) ? 1 : 0;
}

bool CODListBox::ShouldDisplay(void* item) { return item != nullptr; }

// With false, PlaceItems scans the rows one by one. A derived list may return true only where
// CompareCond gives a consistent order for the item, as the binary search depends on it.
bool CODListBox::IsOrderConsistent(void*) { return false; }

// ---- Painting ----

void CODListBox::IgnoreRepaint(bool ignore) { m_IgnoreRepaint = ignore; }

void CODListBox::ShowBackImg(bool show) {
    m_ShowBackImg = show;
    if (m_hWnd) Invalidate();
}

void CODListBox::MeasureItem(LPMEASUREITEMSTRUCT item) {
    if (item) item->itemHeight = DEF_ITEM_HEIGHT;
}

void CODListBox::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    const bool enabled = IsWindowEnabled() != FALSE;
    COLORREF text = enabled ? 0 : DISABLED_TEXT_COLOR;
    COLORREF back = BACK_COLOR;
    if ((item->itemState & ODS_SELECTED) && enabled) {
        text = SELECTED_TEXT_COLOR;
        back = SELECTED_BACK_COLOR;
    }
    CRect row(item->rcItem);
    dc->FillSolidRect(&row, back);
    // An empty box is drawn with item ID -1; it and a box without texts get just the background
    // here.
    if (static_cast<int>(item->itemID) < 0 || !HasStrings()) return;
    const CString label = GetText(static_cast<int>(item->itemID));
    const COLORREF oldText = dc->SetTextColor(text);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->TextOut(row.left + kTextIndent, row.top, label);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
}

HBRUSH CODListBox::CtlColor(CDC*, UINT) {
    // The rows paint themselves; the rest keeps what the erase drew.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

BOOL CODListBox::OnEraseBkgnd(CDC* dc) {
    if (m_IgnoreRepaint || !dc) return FALSE;
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, BACK_COLOR);
    // The picture is anchored at the bottom left of the box.
    if (m_ShowBackImg && m_BackImg.IsValid()) m_BackImg.Draw(dc, client.left, client.bottom - m_BackImg.Height());
    return FALSE;
}

void CODListBox::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    CBaseListBox::OnVScroll(code, pos, bar);
    // The picture stays where it is while the rows move over it.
    Invalidate();
}

BOOL CODListBox::OnMouseWheel(UINT flags, short delta, CPoint point) {
    // Redrawing is off while the base class scrolls, so the picture is not carried along with the
    // rows. Turning it on again paints nothing by itself, hence the explicit repaint, scroll bar
    // included.
    SendMessage(WM_SETREDRAW, FALSE);
    const BOOL handled = CBaseListBox::OnMouseWheel(flags, delta, point);
    SendMessage(WM_SETREDRAW, TRUE);
    RedrawWindow(nullptr, nullptr, kWheelRedraw);
    return handled;
}

void CODListBox::SetExtent() {
    if (!m_hWnd) return;
    CClientDC dc(this);
    // A new DC starts with the system font, so the box's own font has to be selected for the
    // widths to be right. WM_GETFONT gives null when the box uses the system font, and then
    // nothing needs selecting.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    HGDIOBJ old = font ? ::SelectObject(dc.GetSafeHdc(), font) : nullptr;
    int widest = 0;
    const int count = GetCount();
    for (int row = 0; row < count; ++row) {
        const CString text = GetText(row);
        if (!text.IsEmpty()) widest = std::max<int>(widest, dc.GetTextExtent(text).cx);
    }
    if (old) ::SelectObject(dc.GetSafeHdc(), old);
    SetHorizontalExtent(widest);
}

// ---- Frame and layout ----

void CODListBox::OnNcPaint() {
    if (m_FirstLayout) {
        // Cleared before the call, because SWP_FRAMECHANGED can bring another WM_NCPAINT, which
        // would otherwise start the layout over.
        m_FirstLayout = false;
        // This reaches OnWindowPosChanging, where FollowControl clears the no-move and no-size
        // flags, so the box is inset and the frame placed although the call itself asks for
        // neither.
        SetWindowPos(nullptr, 0, 0, 0, 0, kFrameChangedFlags);
    }
    CBaseListBox::OnNcPaint();
}

void CODListBox::OnWindowPosChanging(WINDOWPOS* pos) {
    CBaseListBox::OnWindowPosChanging(pos);
    CWnd* parent = GetParent();
    if (!pos || !parent) return;
    if (!m_RectRecorded) {
        if (pos->flags & SWP_NOMOVE) {
            // Where the box is, in the parent's client coordinates (the
            // ones a move asks for), whatever the parent's caption and
            // borders: the frame starts where a later layout puts it.
            CRect own;
            GetWindowRect(&own);
            parent->ScreenToClient(&own);
            m_FrameX = own.left;
            m_FrameY = own.top;
        } else {
            m_FrameX = pos->x;
            m_FrameY = pos->y;
        }
    }
    CRect own;
    GetWindowRect(&own);
    m_Frame.FollowControl(pos, own, m_RectRecorded, m_FrameX, m_FrameY, m_FrameWidth, m_FrameHeight);
}

// ---- Tooltips ----

INT_PTR CODListBox::OnToolHitTest(CPoint point, TTTOOLINFOW* info) const {
    if (!m_hWnd || GetCount() == 0) return -1;
    BOOL outside = FALSE;
    const UINT row = ItemFromPoint(point, outside);
    // A row from 1000 on would read as another area's row: no tip rather
    // than a wrong one.
    if (outside || row >= kToolAreaSpan) return -1;
    CRect rect;
    if (GetItemRect(static_cast<int>(row), &rect) == LB_ERR || !rect.PtInRect(point)) return -1;
    if (info) {
        info->hwnd = m_hWnd;
        info->uId = row;
        info->rect = rect;
        // The text is left to a callback: the tooltip sends TTN_NEEDTEXTW when it needs it, and
        // OnToolTipText answers.
        info->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return static_cast<INT_PTR>(row);
}

CString CODListBox::GetTipText(UINT toolId) {
    // 2007 means row 7 of area 2. This list's own hit test passes plain rows below 1000, which the
    // remainder leaves as they are.
    const int row = static_cast<int>(toolId % kToolAreaSpan);
    if (!m_hWnd || row >= GetCount()) return CString();
    const DWORD_PTR data = GetData(static_cast<UINT>(row));
    if (IsCaption(data)) return CString();
    return GetTipText(reinterpret_cast<const void*>(data));
}

BOOL CODListBox::OnToolTipText(UINT, NMHDR* hdr, LRESULT* result) {
    if (!hdr) return FALSE;
    ::SendMessageW(hdr->hwndFrom, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    // The tooltip reads the text through a pointer after this handler returns, so the string is
    // kept in a member; a local one would be gone by then.
    m_TipText = GetTipText(static_cast<UINT>(hdr->idFrom));
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(hdr);
    info->lpszText = const_cast<LPWSTR>(m_TipText.GetString());
    if (result) *result = 0;
    return TRUE;
}
