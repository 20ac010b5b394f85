/*
 * Paints a button as a group box with its own outline and caption. m_Caption holds the text for
 * both measuring and drawing, so PreSubclassWindow fills it from the window and OnSetText keeps it
 * in step. OnPaint and CaptionRect place the caption alike, so that a click on the visible caption
 * is the one reported to the parent.
 */
#include "CODGroupBox.h"

#include "NGuiGlobals.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

namespace {

constexpr int kCaptionHeight = 16;
// The outline's top runs through the caption's middle.
constexpr int kOutlineTop = 9;
constexpr int kCaptionLeft = 8;
// The outline stops before the caption and starts again after it.
constexpr int kBreakStart = 6;
constexpr int kBreakEnd = 14;

}  // namespace

BEGIN_MESSAGE_MAP(CODGroupBox, CButton)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(WM_SETTEXT, &CODGroupBox::OnSetText)
END_MESSAGE_MAP()

CODGroupBox::CODGroupBox() { m_Caption.SetProps(NTextProps::GroupBoxProps, false); }

CODGroupBox::~CODGroupBox() = default;

void CODGroupBox::SetProps(CTextProps& props) {
    m_Caption.SetProps(props, true);
    if (m_hWnd) Invalidate();
}

void CODGroupBox::PreSubclassWindow() {
    CButton::PreSubclassWindow();
    ModifyStyle(0, GROUP_STYLE);
    CRect client;
    GetClientRect(&client);
    // The bounds are a quarter wider than the client: 250 for a width of 200.
    m_Caption.SetBounds(CSize(client.Width() * 10 / 8, kCaptionHeight));
    CString text;
    GetWindowText(text);
    m_Caption.SetText(text.GetString());
    // At the bottom of the z-order the box lies behind the sibling controls it surrounds.
    SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW);
}

CRect CODGroupBox::CaptionRect() const {
    CRect r;
    GetClientRect(&r);
    r.DeflateRect(1, 1);
    const CSize size = m_Caption.GetTextSize();
    return CRect(r.left + kCaptionLeft, r.top, r.left + kCaptionLeft + size.cx, r.top + size.cy);
}

void CODGroupBox::OnPaint() {
    CPaintDC dc(this);
    NGuiGlobals::RedrawParent(&dc, this);
    CRect r;
    GetClientRect(&r);
    r.DeflateRect(1, 1);
    CPen pen(PS_SOLID, 1, OUTLINE_COLOR);
    CPen* previous = dc.SelectObject(&pen);
    const int captionWidth = m_Caption.GetTextSize().cx;
    dc.MoveTo(r.left + 2, r.top + kOutlineTop);
    // With a caption 50 wide, counted from r.left, the line stops at 6, the text spans 8 to 58 and
    // the line resumes at 64. Without a caption it runs through unbroken.
    if (captionWidth > 0) {
        dc.LineTo(r.left + kBreakStart, r.top + kOutlineTop);
        dc.MoveTo(r.left + kBreakEnd + captionWidth, r.top + kOutlineTop);
    }
    dc.LineTo(r.right - 3, r.top + kOutlineTop);
    dc.LineTo(r.right - 1, r.top + kOutlineTop + 2);
    dc.LineTo(r.right - 1, r.bottom - 2);
    dc.LineTo(r.right - 3, r.bottom);
    dc.LineTo(r.left + 2, r.bottom);
    dc.LineTo(r.left, r.bottom - 2);
    dc.LineTo(r.left, r.top + kOutlineTop + 2);
    dc.LineTo(r.left + 2, r.top + kOutlineTop);
    // The pen has to leave the DC before its destructor deletes it.
    dc.SelectObject(previous);
    dc.SetBkMode(TRANSPARENT);
    m_Caption.Draw(&dc, r.left + kCaptionLeft, r.top);
}

void CODGroupBox::OnLButtonDown(UINT flags, CPoint point) {
    // The ID alone in wParam leaves the high word zero, which is BN_CLICKED, so the parent sees an
    // ordinary button click.
    if (CaptionRect().PtInRect(point)) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(m_hWnd));
        return;
    }
    CButton::OnLButtonDown(flags, point);
}

void CODGroupBox::OnLButtonDblClk(UINT, CPoint) {}

LRESULT CODGroupBox::OnSetText(WPARAM, LPARAM lParam) {
    // The window stores the text first, so GetWindowText and the caption agree afterwards.
    const LRESULT result = Default();
    const auto* text = reinterpret_cast<const WCHAR*>(lParam);
    m_Caption.SetText(text ? text : u"");
    Invalidate();
    return result;
}
