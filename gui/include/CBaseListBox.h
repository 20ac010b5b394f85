// A list box with a value kept with each row, one selection model for
// single- and multiple-selection boxes, and a hook through which derived
// lists free a row's value when the row is deleted.
#pragma once

#include <vector>

#include "GuiApi.h"
#include "platform/ui/afx/CListBox.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CString.h"

class GUI_API CBaseListBox : public CListBox {
public:
    enum ESelType { SEL_NONE = 0, SEL_SINGLE = 1, SEL_MULTIPLE = 2, SEL_UNKNOWN = 3 };
    static constexpr int NO_SEL = -1;
    static constexpr int LIST_SEARCH_ALL = -1;

    CBaseListBox();
    ~CBaseListBox() override;

    // The new row's index, or LB_ERR; the value is stored only when the row
    // was made.
    int Add(const WCHAR* text, DWORD_PTR data);
    int Add(const WCHAR* text, HICON icon);
    int Add(UINT stringId, HICON icon);
    int Insert(int index, const WCHAR* text, HICON icon);
    int Insert(int index, const WCHAR* text, DWORD_PTR data);
    int Insert(int index, UINT stringId, DWORD_PTR data);
    // Row `index` gets the text and is selected; a zero value keeps the
    // row's value. LB_ERR (nothing changed) for a row that does not exist.
    int Replace(int index, const WCHAR* text, DWORD_PTR data);
    int Replace(int index, const WCHAR* text, HICON icon);

    // Frees the row's value, then deletes the row; rows that do not exist
    // change nothing (LB_ERR).
    virtual int Delete(int index);
    // Deletes every selected row; then the row above the first of them is
    // selected (row 0 when that was the first), or, when the box is empty,
    // `focusWhenEmpty` takes the focus.
    void DeleteSelection(CWnd* focusWhenEmpty);
    // Empties the box without freeing any value.
    void Clear();

    int SetData(UINT index, DWORD_PTR data);
    // 0 for a row that does not exist.
    DWORD_PTR GetData(UINT index) const;
    int SetIcon(UINT index, HICON icon);
    // Empty for a row that does not exist or a box whose rows hold no text.
    CString GetText(int index) const;
    // The first row starting with the text, or LB_ERR.
    int Find(const WCHAR* text) const;
    int Find(UINT stringId) const;

    // A single-selection box selects the row (`select` is not read); a
    // multiple-selection box selects or clears it (-1: every row); a box
    // without selection does nothing.
    virtual void Select(int index, BOOL select);
    void SelectAll();
    void RemoveSelection(int index);
    bool IsSelected(int index) const;
    // The (first) selected row, or NO_SEL.
    int GetSelection();
    // The n-th selected row of a multiple-selection box as the last
    // GetSelection found them (the selected row for n 0 in other boxes);
    // NO_SEL past the last one.
    int GetSelection(UINT n);
    int GetSelNum();
    bool HasSelection();
    // The selected row in screen coordinates; empty when none is selected.
    CRect GetSelRect();
    // The selected row moves `delta` rows (keeping its text and value), is
    // selected again and the box takes the focus; a move past either end
    // changes nothing.
    void MoveTo(int delta);
    void MoveUp();
    void MoveDown();

    ESelType GetSelType();

protected:
    // Derived lists free a row's value here.
    virtual void FreeStoredData(DWORD_PTR data);
    bool HasStrings() const;
    // Inserts a row with the text (or, in a box without texts, the value)
    // and stores the value; the new index or LB_ERR.
    int InsertRow(int index, const WCHAR* text, DWORD_PTR data);
    // Delete for a row known to exist.
    int DeleteRow(int index);

    ESelType m_SelType = SEL_UNKNOWN;
    // Every selected row of a multiple-selection box, as the last
    // GetSelection found them.
    std::vector<int> m_Selected;
};
