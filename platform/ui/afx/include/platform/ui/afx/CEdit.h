// The framework's edit control.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/afx/CWnd.h"

class CEdit : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL CanUndo() const;
    BOOL Undo();
    void EmptyUndoBuffer();
    int GetLineCount() const;
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void SetSel(DWORD selection, BOOL noScroll = FALSE);
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    void LimitText(int chars = 0);
    void SetLimitText(UINT chars);
    UINT GetLimitText() const;
    int LineIndex(int line = -1) const;
    int LineLength(int charIndex = -1) const;
    int LineFromChar(int charIndex = -1) const;
    void LineScroll(int lines, int chars = 0);
    int GetFirstVisibleLine() const;
    void SetPasswordChar(WCHAR ch);
    WCHAR GetPasswordChar() const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    void Clear();
    void Copy();
    void Cut();
    void Paste();
};
