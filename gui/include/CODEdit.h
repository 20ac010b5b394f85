// The skinned edit: a character filter, an error colour cleared by typing,
// the password character, optional persistence of its text in the user's
// registry and a skinned frame around it. Enter and every key release are
// reported to the parent as commands.
#pragma once

#include "CODFrame.h"
#include "GuiApi.h"
#include "platform/Messages.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/afx/CEdit.h"
#include "platform/ui/afx/CString.h"

class GUI_API CODEdit : public CEdit {
public:
    static constexpr COLORREF ERROR_COLOR = 0x2C60FF;
    static constexpr COLORREF BACK_COLOR = 0xFFFFFF;
    static constexpr WCHAR PASSWORD_CHAR = 0x25CF;
    // The commands posted to the parent: Enter pressed, a key released.
    static constexpr UINT CMD_ENTER = WM_USER + 300;
    static constexpr UINT CMD_KEY_UP = WM_USER + 302;
    // The most characters Load takes from the registry.
    static constexpr int MAX_LOADED_CHARS = 128;

    CODEdit(const WCHAR* forbiddenChars = nullptr, const WCHAR* defaultText = nullptr);
    CODEdit(const WCHAR* valueName, const WCHAR* path, const WCHAR* forbiddenChars, const WCHAR* defaultText);
    ~CODEdit() override;

    using CEdit::Create;
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Cut to the edit's limit.
    void SetWindowTextW(const WCHAR* text);
    CString GetText(bool trim) const;
    // The trimmed text as a number; 0 when it starts with none.
    int GetInt() const;
    void SetSelectOnFocus();
    void SetErrorColor();
    void ClearErrorColor();
    // The read-only background.
    void SetDisableColor(COLORREF color);
    // The disabled text colour.
    void SetEditTextColor(COLORREF color);
    // The edit and its frame together.
    void Hide();
    void Show();
    void Load();
    void Save();

    BOOL PreTranslateMessage(MSG* msg) override;
    CODFrame& Frame() { return m_Frame; }

protected:
    void PreSubclassWindow() override;
    // Font, brush, password character and frame, once the edit is complete.
    void Setup();
    void RunFirstLayout();
    CString StoredPath() const;

    void OnNcPaint();
    void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    void OnSetFocus(CWnd* oldWnd);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnPaint();
    void OnContextMenu(CWnd* wnd, CPoint point);
    void OnWindowPosChanging(WINDOWPOS* pos);
    // The frame hides and shows with the edit: a hidden edit's frame would
    // lie empty over what shows in its place.
    void OnShowWindow(BOOL show, UINT status);
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    LRESULT OnPaste(WPARAM wParam, LPARAM lParam);

    COLORREF m_BackColor = BACK_COLOR;
    COLORREF m_ReadOnlyColor = 0xF5F5F5;
    COLORREF m_DisabledTextColor = 0x939393;
    CFont m_Font;
    CBrush m_Brush;
    // The background of the edit while disabled, in the disable colour.
    CBrush m_DisabledBrush;
    COLORREF m_DisabledBrushColor = 0;
    bool m_SelectOnFocus = false;
    CODFrame m_Frame;
    bool m_FirstLayout = true;
    bool m_RectRecorded = false;
    int m_FrameX = 0;
    int m_FrameY = 0;
    int m_FrameWidth = 0;
    int m_FrameHeight = 0;
    CString m_ValueName;
    CString m_DefaultText;
    CString m_Path;
    CString m_ForbiddenChars;
    // Set while Create makes the window: the edit is joined to this object
    // before it has handled its first message, so Setup waits for Create.
    bool m_Creating = false;

    DECLARE_MESSAGE_MAP()
};
