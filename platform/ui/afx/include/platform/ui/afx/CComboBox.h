// The framework's combo box (see CButton.h for owner drawing).
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/afx/CWnd.h"

class CComboBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int select);
    DWORD GetEditSel() const;
    BOOL LimitText(int chars);
    BOOL SetEditSel(int start, int end);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int GetLBText(int index, LPWSTR buffer) const;
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    int AddString(LPCWSTR item);
    int DeleteString(UINT index);
    int InsertString(int index, LPCWSTR item);
    void ResetContent();
    int FindString(int startAfter, LPCWSTR item) const;
    int FindStringExact(int startAfter, LPCWSTR item) const;
    int SelectString(int startAfter, LPCWSTR item);
    void Clear();
    void Copy();
    void Cut();
    void Paste();

    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT item);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT item);
    virtual void DeleteItem(LPDELETEITEMSTRUCT item);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
