// The skinned owner-drawn list box of the desktop's lists: rows grouped under
// up to ten collapsible captions, each caption holding the items its rows
// are rebuilt from (ordered by CompareCond, filtered by ShouldDisplay of the
// derived list), painted white with an optional picture at the bottom left,
// framed by a skinned frame, with a tooltip per row.
#pragma once

#include <vector>

#include "CBaseBitmap.h"
#include "CBaseListBox.h"
#include "CODFrame.h"
#include "CODStatic.h"
#include "GuiApi.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/afx/CString.h"

class CScrollBar;
struct NMHDR;

struct GUI_API SCaptionListItem {
    CString m_Text;
    // The caption's row, or -1 before it is added.
    int m_Pos = -1;
    // A count derived lists keep (SetCaptionItemsBellow).
    int m_ItemsBellow = 0;
    bool m_Expanded = true;
    // The caption's items: records the derived list owns.
    std::vector<void*> m_InfoList;
    bool m_UpdateRequired = false;
};

class GUI_API CODListBox : public CBaseListBox {
public:
    // The value of a caption's row.
    static constexpr DWORD_PTR CAP_INDICATOR = 0xFFFF;
    static constexpr int CAPTIONS_HEIGHT = 20;
    static constexpr int DEF_ITEM_HEIGHT = 16;
    static constexpr int MAX_CAPTIONS = 10;
    // The hidden labels derived lists draw row buttons' hover pictures into.
    static constexpr UINT FIRST_LABEL_ID = 20003;
    static constexpr int LABEL_COUNT = 3;
    static constexpr COLORREF BACK_COLOR = 0xFFFFFF;
    static constexpr COLORREF DISABLED_TEXT_COLOR = 0x808080;
    static constexpr COLORREF SELECTED_BACK_COLOR = 0xD3D3D3;
    // The text of a selected row: dark on the light grey, as the desktop's
    // lists draw theirs (the system's highlight text, white, reads at about
    // 1.5:1 there).
    static constexpr COLORREF SELECTED_TEXT_COLOR = 0x202020;

    // `backgroundBitmapId` 0: no picture.
    explicit CODListBox(UINT backgroundBitmapId = 0);
    ~CODListBox() override;

    // Builds the rows of every caption (only of those marked for update),
    // then selects the remembered item again and restores the top row.
    void Draw(bool onlyUpdateRequired);
    // Remembers the selected item and the top row, removes the rows of every
    // caption (of those marked) and hides the labels.
    void Undraw(bool onlyUpdateRequired);
    void Redraw(bool onlyUpdateRequired);
    void SetAllCaptionsReqUpdate(bool update);
    bool AreCaptionsReqUpdate() const;
    void IgnoreRepaint(bool ignore);
    void ShowBackImg(bool show);
    // The horizontal extent becomes the widest row text.
    void SetExtent();

    int Delete(int index) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;

    CODFrame& Frame() { return m_Frame; }
    CODStatic& Label(int i) { return m_Labels[i]; }
    int CaptionCount() const { return static_cast<int>(m_CaptionCount); }

protected:
    void PreSubclassWindow() override;
    INT_PTR OnToolHitTest(CPoint point, TTTOOLINFOW* info) const override;

    virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    virtual BOOL OnToolTipText(UINT id, NMHDR* hdr, LRESULT* result);
    // The tip of an item row; empty here.
    virtual CString GetTipText(const void* item);
    // Derived lists free an item's record here; nothing is done here.
    virtual void ReleaseMem(const void* item);
    virtual void ReleaseMem();
    // Above 0 when a goes after b; here items go by address.
    virtual int CompareCond(void* a, void* b);
    // Whether the item gets a row; here every non-null item.
    virtual bool ShouldDisplay(void* item);
    // Whether CompareCond orders the item against every other one
    // consistently (a strict weak order: no value that compares after
    // everything, as a missing number may), so that its row can be searched
    // for rather than scanned for. False here: derived orders are unknown.
    virtual bool IsOrderConsistent(void* item);

    // The newest caption; a full table adds none and answers the last.
    SCaptionListItem* AddCaption(UINT stringId);
    // Null when the row is no caption's.
    SCaptionListItem* GetCaption(int row);
    // These fall back to the first caption when the row is no caption's.
    CString GetCaptionText(int row);
    bool GetCaptionExpandedByPos(int row);
    int GetCaptionItemsBellow(int row);
    void SetCaptionItemsBellow(int captionIndex, int count);
    void SetCaptionExpanded(SCaptionListItem* caption, bool expanded);
    bool GetCaptionExpanded(SCaptionListItem* caption) const;
    void SetCaptionReqUpdate(SCaptionListItem* caption, bool update);
    bool GetCaptionReqUpdate(SCaptionListItem* caption) const;
    std::vector<void*>* GetCaptionInfoVector(SCaptionListItem* caption);
    int GetCaptionPos(SCaptionListItem* caption) const;
    static bool IsCaption(DWORD_PTR data);
    bool IsPosCaption(int row) const;
    // After row `row` was deleted: the captions below it move up one.
    void MoveCaptionUp(int row);
    // After a row was inserted at `row`: the captions from there move down one.
    void MoveCaptionDown(int row);
    // For a sorting derived list's CompareItem: `decided` false when the
    // captions leave the order to the items.
    int CompareCaptions(LPCOMPAREITEMSTRUCT cis, bool& decided);
    void DrawCaptionInfoList(SCaptionListItem* caption);
    // Puts the displayable items into `group` (the caption's items in their
    // rows' order) one by one, each before the first one that goes after it.
    void PlaceItems(std::vector<void*>& group, const std::vector<void*>& items);
    // The caption's rows rebuilt as Undraw and Draw would leave them, reusing
    // the rows it has: a row keeps its place and gets the item due there.
    void RebuildCaptionRows(SCaptionListItem* caption);
    // The row's height as the list measures its (new) item.
    void FitRowHeight(int row, void* item);
    void UndrawCaptionInfoList(SCaptionListItem* caption);
    void AddToInfoList(std::vector<void*>* list, void* item);
    bool FindInfoInList(std::vector<void*>* list, void* item);
    SCaptionListItem* FindInfoInLists(void* item);
    void* RemoveInfoFromList(std::vector<void*>* list, void* item);
    // Takes the item out of every caption holding it and marks those for
    // update; false when none held it.
    bool RemoveItem(void* item);
    void MoveItemBetweenLists(void* item, std::vector<void*>* to, std::vector<void*>* from);
    // The item's row, or -1.
    int GetItemPos(void* item);
    // Keeps the selection off caption rows.
    void CorrectSel(int row);
    // Selects the row under the cursor and answers true when it is an item's.
    bool IsValidRightClickItem();
    // The tip of the row `toolId` modulo 1000 (derived lists encode
    // area x 1000 + row); empty for a caption row.
    CString GetTipText(UINT toolId);

    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    void OnNcPaint();
    void OnWindowPosChanging(WINDOWPOS* pos);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);

    // The end of the caption's rows: the next caption's row, or the count.
    int GroupEnd(const SCaptionListItem& caption);

    CFont m_Font;
    CBaseBitmap m_BackImg;
    int m_LastCorrectSel = -1;
    bool m_IgnoreRepaint = false;
    unsigned m_CaptionCount = 0;
    CODStatic m_Labels[LABEL_COUNT];
    // Kept for derived lists (their row buttons' rectangles).
    RECT m_Rects[6]{};
    CODFrame m_Frame;
    bool m_FirstLayout = true;
    int m_FrameX = 0;
    int m_FrameY = 0;
    int m_FrameWidth = 0;
    int m_FrameHeight = 0;
    bool m_RectRecorded = false;
    CString m_TipText;
    bool m_ShowBackImg = true;
    SCaptionListItem m_Captions[MAX_CAPTIONS];
    void* m_SelectedItem = nullptr;
    int m_TopIndex = 0;

    DECLARE_MESSAGE_MAP()
};
