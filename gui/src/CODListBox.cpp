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
    m_Frame.Create(this);
    m_Frame.SetTop(false);
    for (int i = 0; i < LABEL_COUNT; ++i) {
        m_Labels[i].Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, FIRST_LABEL_ID + static_cast<UINT>(i));
        m_Labels[i].ShowWindow(SW_HIDE);
    }
}

// ---- Captions ----

bool CODListBox::IsCaption(DWORD_PTR data) { return data == CAP_INDICATOR; }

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

CString CODListBox::GetCaptionText(int row) {
    SCaptionListItem* caption = GetCaption(row);
    return caption ? caption->m_Text : m_Captions[0].m_Text;
}

bool CODListBox::GetCaptionExpandedByPos(int row) {
    SCaptionListItem* caption = GetCaption(row);
    return caption ? caption->m_Expanded : m_Captions[0].m_Expanded;
}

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

void CODListBox::MoveCaptionUp(int row) {
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (m_Captions[i].m_Pos > row) --m_Captions[i].m_Pos;
}

void CODListBox::MoveCaptionDown(int row) {
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (m_Captions[i].m_Pos >= row) ++m_Captions[i].m_Pos;
}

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

int CODListBox::GroupEnd(const SCaptionListItem& caption) {
    int end = GetCount();
    for (unsigned i = 0; i < m_CaptionCount; ++i)
        if (m_Captions[i].m_Pos > caption.m_Pos && m_Captions[i].m_Pos < end) end = m_Captions[i].m_Pos;
    return end;
}

void CODListBox::DrawCaptionInfoList(SCaptionListItem* caption) {
    if (!caption || !m_hWnd || !caption->m_Expanded || caption->m_Pos < 0) return;
    // The group's rows are read once and kept in step with the box, so each
    // item's place is found without asking the box for every row again.
    const int first = caption->m_Pos + 1;
    const int end = GroupEnd(*caption);
    std::vector<void*> group;
    group.reserve(static_cast<size_t>(end - first) + caption->m_InfoList.size());
    for (int row = first; row < end; ++row) group.push_back(GetItemDataPtr(row));
    const bool strings = HasStrings();
    for (void* item : caption->m_InfoList) {
        if (!item || !ShouldDisplay(item)) continue;
        // Before the first row that goes after it, else at the group's end.
        size_t at = group.size();
        for (size_t k = 0; k < group.size(); ++k) {
            if (group[k] && CompareCond(group[k], item) > 0) {
                at = k;
                break;
            }
        }
        const int row = first + static_cast<int>(at);
        // A box without texts keeps the item as the row itself.
        const int made = strings ? InsertString(row, u"") : InsertString(row, static_cast<LPCWSTR>(item));
        if (made < 0) continue;
        if (strings) SetItemDataPtr(made, item);
        group.insert(group.begin() + static_cast<std::ptrdiff_t>(at), item);
        MoveCaptionDown(made);
    }
}

void CODListBox::UndrawCaptionInfoList(SCaptionListItem* caption) {
    if (!caption || !m_hWnd || caption->m_Pos < 0) return;
    for (int row = GroupEnd(*caption) - 1; row > caption->m_Pos; --row) Delete(row);
    Invalidate();
}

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
    Undraw(onlyUpdateRequired);
    Draw(onlyUpdateRequired);
}

int CODListBox::Delete(int index) {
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

void CODListBox::MoveItemBetweenLists(void* item, std::vector<void*>* to, std::vector<void*>* from) {
    AddToInfoList(to, item);
    RemoveInfoFromList(from, item);
}

int CODListBox::GetItemPos(void* item) {
    if (!m_hWnd) return -1;
    const int count = GetCount();
    for (int row = 0; row < count; ++row)
        if (GetItemDataPtr(row) == item) return row;
    return -1;
}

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

bool CODListBox::IsValidRightClickItem() {
    if (!m_hWnd) return false;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    BOOL outside = FALSE;
    const int row = static_cast<int>(ItemFromPoint(CPoint(cursor.x, cursor.y), outside));
    if (outside || row >= GetCount() || IsPosCaption(row)) return false;
    CRect rect;
    if (GetItemRect(row, &rect) == LB_ERR || !rect.PtInRect(CPoint(cursor.x, cursor.y))) return false;
    Select(row, TRUE);
    return true;
}

// ---- Hooks of derived lists ----

CString CODListBox::GetTipText(const void*) { return CString(); }

void CODListBox::ReleaseMem(const void*) {}

void CODListBox::ReleaseMem() {}

int CODListBox::CompareCond(void* a, void* b) {
    return reinterpret_cast<uintptr_t>(b) < reinterpret_cast<uintptr_t>(a) ? 1 : 0;
}

bool CODListBox::ShouldDisplay(void* item) { return item != nullptr; }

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
    SendMessage(WM_SETREDRAW, FALSE);
    const BOOL handled = CBaseListBox::OnMouseWheel(flags, delta, point);
    SendMessage(WM_SETREDRAW, TRUE);
    RedrawWindow(nullptr, nullptr, kWheelRedraw);
    return handled;
}

void CODListBox::SetExtent() {
    if (!m_hWnd) return;
    CClientDC dc(this);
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
        m_FirstLayout = false;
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
        info->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return static_cast<INT_PTR>(row);
}

CString CODListBox::GetTipText(UINT toolId) {
    const int row = static_cast<int>(toolId % kToolAreaSpan);
    if (!m_hWnd || row >= GetCount()) return CString();
    const DWORD_PTR data = GetData(static_cast<UINT>(row));
    if (IsCaption(data)) return CString();
    return GetTipText(reinterpret_cast<const void*>(data));
}

BOOL CODListBox::OnToolTipText(UINT, NMHDR* hdr, LRESULT* result) {
    if (!hdr) return FALSE;
    ::SendMessageW(hdr->hwndFrom, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    m_TipText = GetTipText(static_cast<UINT>(hdr->idFrom));
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(hdr);
    info->lpszText = const_cast<LPWSTR>(m_TipText.GetString());
    if (result) *result = 0;
    return TRUE;
}
