// The skinned static: a text (through CODText), an icon or a bitmap, drawn
// over the parent's background. It can act as a link that either calls its
// dialog's ILinkHandler or opens a web address.
#pragma once

#include "CODText.h"
#include "CTextProps.h"
#include "GuiApi.h"
#include "platform/ui/afx/CStatic.h"

class CBaseBitmap;
class ILinkHandler;

class GUI_API CODStatic : public CStatic {
public:
    static constexpr COLORREF STATIC_DISABLED_TEXT_COLOR = 0xB4A0A0;
    enum { KIND_NONE = 0, KIND_TEXT = 1, KIND_ICON = 2, KIND_BITMAP = 3 };

    CODStatic();
    ~CODStatic() override;

    using CStatic::Create;
    virtual BOOL Create(const WCHAR* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetText(const WCHAR* text);
    // Every "&" shows as itself (the window text holds it doubled).
    void SetWindowTextW(const WCHAR* text);
    // String `stringId`, set as it stands.
    void SetWindowTextW(UINT stringId);
    // The path shortened to fit, with its "&" doubled.
    void SetPathText(const WCHAR* path);
    CString GetText(bool trim) const;
    void SetProps(const CTextProps& props);
    void SetTextColor(COLORREF color, BOOL redraw);
    void SetWordWrap(bool wrap, bool now);
    void SetTextBackGround(COLORREF color);
    // Back to a transparent background.
    void SetTextBackGroundTranparent();
    CRect GetTextRect() const;
    void SetIcon(HICON icon);
    void SetBitmap(UINT skinId, bool naturalSize, bool redraw);
    // The handle stays the caller's.
    void SetBitmap(HBITMAP bitmap, bool naturalSize);
    void SetBitmap(const WCHAR* path, bool naturalSize);
    // Shares the other bitmap's handle (which stays that bitmap's).
    void SetBitmap(CBaseBitmap* bitmap, bool naturalSize);
    int GetBitmapWidth() const;
    int GetBitmapHeight() const;
    void SetBitmapText(const WCHAR* text, CFont* font, bool centre);
    // A link that opens `url` (web addresses only).
    void SetHyperLink(const WCHAR* url);
    void SetHyperLink(ILinkHandler* handler, bool handCursor);
    void SetHyperLink(ILinkHandler* handler, bool handCursor, const CTextProps& props);
    void RemoveHyperLink();
    bool IsLink() const { return m_IsLink; }

    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    void PreSubclassWindow() override;
    void Init();
    void NewBitmap(bool naturalSize);
    void OpenUrl();

    void OnSize(UINT type, int cx, int cy);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    LRESULT OnNcHitTest(CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    int m_Kind = KIND_NONE;
    bool m_HandCursor = true;
    bool m_NaturalSize = true;
    CODText m_Text;
    HICON m_Icon = nullptr;
    CBaseBitmap* m_pBitmap = nullptr;
    bool m_Opaque = false;
    COLORREF m_BackColor = 0xFFFFFF;
    bool m_IsLink = false;
    CString m_Url;
    ILinkHandler* m_pHandler = nullptr;

    DECLARE_MESSAGE_MAP()
};
