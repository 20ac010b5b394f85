#include "CODStatic.h"

#include "CBaseBitmap.h"
#include "CLogger.h"
#include "CSmartMemDC.h"
#include "ILinkHandler.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ShellExecuteEx.h"
#include "platform/ui/WindowMessages.h"

namespace {

constexpr unsigned kControlsFileId = 240;
// A link's address was not opened: it is no web address (the length given).
constexpr unsigned kMsgLinkRefused = 12401;

// Only web addresses are handed to the desktop's opener: it would open any
// existing file or another scheme's handler too.
bool IsWebAddress(const CString& url) {
    const std::u16string& text = url.Str();
    for (char16_t c : text)
        if (c < 0x20 || c == 0x7F) return false;
    auto startsWith = [&text](std::u16string_view prefix) {
        if (text.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char16_t c = text[i];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return startsWith(u"http://") || startsWith(u"https://");
}

}  // namespace

BEGIN_MESSAGE_MAP(CODStatic, CStatic)
    ON_WM_SIZE()
    ON_WM_SETCURSOR()
    ON_WM_NCHITTEST()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_SETTEXT, &CODStatic::OnSetText)
END_MESSAGE_MAP()

CODStatic::CODStatic() { m_Text.SetProps(NTextProps::StaticProps, false); }

CODStatic::~CODStatic() { delete m_pBitmap; }

BOOL CODStatic::Create(const WCHAR* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CStatic::Create(text, style | SS_OWNERDRAW, rect, parent, id)) return FALSE;
    Init();
    return TRUE;
}

void CODStatic::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    // The type is a number, not a set of bits: a picture static's type is
    // replaced, or it would become a frame that draws nothing.
    const DWORD type = GetStyle() & SS_TYPEMASK;
    ModifyStyle(type == SS_BITMAP || type == SS_ICON ? SS_TYPEMASK : 0, SS_OWNERDRAW);
    Init();
}

void CODStatic::Init() {
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;
    m_Text.SetBounds(client.Size());
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty()) {
        m_Kind = KIND_TEXT;
        m_Text.SetText(text.GetString());
    }
}

void CODStatic::SetText(const WCHAR* text) {
    SetWindowTextW(text);
    m_Kind = KIND_TEXT;
}

void CODStatic::SetWindowTextW(const WCHAR* text) { CWnd::SetWindowText(NGuiGlobals::ShowHyphen(text).GetString()); }

void CODStatic::SetWindowTextW(UINT stringId) { CWnd::SetWindowText(NResMan::LoadResString(stringId).GetString()); }

void CODStatic::SetPathText(const WCHAR* path) {
    CWnd* parent = GetParent();
    if (!parent) return;
    ::PathSetDlgItemPathW(parent->GetSafeHwnd(), GetDlgCtrlID(), NGuiGlobals::ShowHyphen(path).GetString());
}

CString CODStatic::GetText(bool trim) const {
    CString text;
    GetWindowText(text);
    if (trim) text.Trim();
    return text;
}

void CODStatic::SetProps(const CTextProps& props) { m_Text.SetProps(props, true); }

void CODStatic::SetTextColor(COLORREF color, BOOL redraw) {
    m_Text.SetTextColor(color);
    if (redraw && m_hWnd) Invalidate(FALSE);
}

void CODStatic::SetWordWrap(bool wrap, bool now) { m_Text.SetWordWrap(wrap, now); }

void CODStatic::SetTextBackGround(COLORREF color) {
    m_BackColor = color;
    m_Opaque = true;
}

void CODStatic::SetTextBackGroundTranparent() { m_Opaque = false; }

CRect CODStatic::GetTextRect() const { return m_Text.GetTextRect(); }

void CODStatic::SetIcon(HICON icon) {
    m_Icon = icon;
    m_Kind = KIND_ICON;
}

void CODStatic::NewBitmap(bool naturalSize) {
    delete m_pBitmap;
    m_pBitmap = new CBaseBitmap;
    m_NaturalSize = naturalSize;
    m_Kind = KIND_BITMAP;
}

void CODStatic::SetBitmap(UINT skinId, bool naturalSize, bool redraw) {
    NewBitmap(naturalSize);
    if (skinId == 0) m_Kind = KIND_NONE;
    else m_pBitmap->LoadBitmapW(skinId);
    if (redraw && m_hWnd) Invalidate(FALSE);
}

void CODStatic::SetBitmap(HBITMAP bitmap, bool naturalSize) {
    NewBitmap(naturalSize);
    m_pBitmap->SetBitmap(bitmap, true);
}

void CODStatic::SetBitmap(const WCHAR* path, bool naturalSize) {
    NewBitmap(naturalSize);
    m_pBitmap->SetBitmap(path);
}

void CODStatic::SetBitmap(CBaseBitmap* bitmap, bool naturalSize) {
    NewBitmap(naturalSize);
    if (bitmap) m_pBitmap->SetBitmap(static_cast<HBITMAP>(bitmap->GetSafeHandle()), true);
}

int CODStatic::GetBitmapWidth() const { return m_pBitmap ? m_pBitmap->Width() : 0; }

int CODStatic::GetBitmapHeight() const { return m_pBitmap ? m_pBitmap->Height() : 0; }

void CODStatic::SetBitmapText(const WCHAR* text, CFont* font, bool centre) {
    if (m_pBitmap) m_pBitmap->SetBitmapText(text, font, centre);
}

void CODStatic::SetHyperLink(const WCHAR* url) {
    m_Url = url ? url : u"";
    m_IsLink = true;
}

void CODStatic::SetHyperLink(ILinkHandler* handler, bool handCursor) {
    SetHyperLink(handler, handCursor, NTextProps::LinkStaticProps);
}

void CODStatic::SetHyperLink(ILinkHandler* handler, bool handCursor, const CTextProps& props) {
    m_Text.SetProps(props, true);
    m_HandCursor = handCursor;
    m_pHandler = handler;
    m_IsLink = true;
}

void CODStatic::RemoveHyperLink() {
    m_pHandler = nullptr;
    m_IsLink = false;
}

void CODStatic::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item) return;
    CSmartMemDC memory(item, true);
    const CRect rc(0, 0, item->rcItem.right - item->rcItem.left, item->rcItem.bottom - item->rcItem.top);
    switch (m_Kind) {
    case KIND_TEXT: {
        if (m_Opaque) memory.FillSolidRect(&rc, m_BackColor);
        else memory.SetBkMode(TRANSPARENT);
        if (item->itemState & ODS_DISABLED) {
            // The disabled colour for this paint only.
            const COLORREF own = m_Text.SetTextColor(STATIC_DISABLED_TEXT_COLOR);
            m_Text.Draw(&memory, 0, 0);
            m_Text.SetTextColor(own);
        } else {
            m_Text.Draw(&memory, 0, 0);
        }
        break;
    }
    case KIND_ICON:
        if (m_Icon) ::DrawIconEx(memory.GetSafeHdc(), 0, 0, m_Icon, 0, 0, 0, nullptr, DI_NORMAL);
        break;
    case KIND_BITMAP:
        if (m_pBitmap) {
            if (m_NaturalSize) m_pBitmap->Draw(&memory, 0, 0);
            else m_pBitmap->Draw(&memory, rc);
        }
        break;
    default: break;
    }
    memory.Flip();
}

void CODStatic::OnSize(UINT, int, int) {}

BOOL CODStatic::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (m_IsLink && m_HandCursor) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    return CStatic::OnSetCursor(wnd, hitTest, message);
}

LRESULT CODStatic::OnNcHitTest(CPoint point) {
    if (m_IsLink) return HTCLIENT;
    return CStatic::OnNcHitTest(point);
}

void CODStatic::OnLButtonUp(UINT flags, CPoint point) {
    CStatic::OnLButtonUp(flags, point);
    if (!m_IsLink) return;
    if (m_pHandler) m_pHandler->OnLinkClicked(static_cast<UINT>(GetDlgCtrlID()));
    else if (!m_Url.IsEmpty()) OpenUrl();
}

void CODStatic::OpenUrl() {
    if (!IsWebAddress(m_Url)) {
        CLogger& log = CLogger::GetInstance();
        if (log.IsEnabled())
            log.LogTrace(LOG_MODULE_GENERAL, kControlsFileId, __LINE__, LOG_LEVEL_WARNING, kMsgLinkRefused, "%d",
                         m_Url.GetLength());
        return;
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_DEFAULT;
    info.hwnd = m_hWnd;
    info.lpFile = m_Url.GetString();
    info.nShow = SW_SHOW;
    ::ShellExecuteExW(&info);
}

LRESULT CODStatic::OnSetText(WPARAM, LPARAM lParam) {
    const auto* text = reinterpret_cast<const WCHAR*>(lParam);
    CString current;
    GetWindowText(current);
    if (current == CString(text ? text : u"")) return 0;
    const LRESULT result = Default();
    m_Kind = KIND_TEXT;
    if (m_Text.SetText(text ? text : u"")) Invalidate(FALSE);
    return result;
}
