#include "CODEdit.h"

#include <algorithm>
#include <vector>

#include "CLogger.h"
#include "CProperty.h"
#include "NGuiGlobals.h"
#include "NGuiSharedGlobals.h"
#include "NRegEntries.h"
#include "platform/Clipboard.h"
#include "platform/Registry.h"
#include "platform/ShellStrings.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

namespace {

constexpr unsigned kEditFileId = 241;
// A password edit was asked to save its text and wrote nothing.
constexpr unsigned kMsgPasswordNotSaved = 12402;

constexpr int kFontHeight = 14;
constexpr int kFontWeight = 400;
// Runs the frame layout without moving, sizing or drawing anything.
constexpr UINT kLayoutFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_FRAMECHANGED |
                              SWP_NOOWNERZORDER;
// Selects the whole text with the caret at its start.
constexpr WPARAM kSelectAllFrom = 65535;

// The clipboard's text: the wide form first, so that no character is lost,
// then the 8-bit form; empty when there is none.
std::u16string ClipboardText(HWND owner) {
    std::u16string text;
    if (!OpenClipboard(owner)) return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        const SIZE_T units = GlobalSize(block) / sizeof(char16_t);
        if (const auto* p = static_cast<const char16_t*>(GlobalLock(block))) {
            for (SIZE_T i = 0; i < units && p[i]; ++i) text.push_back(p[i]);
            GlobalUnlock(block);
        }
    } else if (HANDLE narrow = GetClipboardData(CF_TEXT)) {
        const SIZE_T bytes = GlobalSize(narrow);
        if (const auto* p = static_cast<const unsigned char*>(GlobalLock(narrow))) {
            for (SIZE_T i = 0; i < bytes && p[i]; ++i) text.push_back(static_cast<char16_t>(p[i]));
            GlobalUnlock(narrow);
        }
    }
    CloseClipboard();
    return text;
}

// The text cut to `limit` code units, never inside a surrogate pair.
std::u16string CutToLimit(std::u16string text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t cut = limit;
    if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
    text.resize(cut);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CODEdit, CEdit)
    ON_WM_NCPAINT()
    ON_WM_NCCALCSIZE()
    ON_WM_SETFOCUS()
    ON_WM_SETCURSOR()
    ON_WM_PAINT()
    ON_WM_CONTEXTMENU()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_SHOWWINDOW()
    ON_WM_CTLCOLOR_REFLECT()
    ON_MESSAGE(WM_PASTE, &CODEdit::OnPaste)
END_MESSAGE_MAP()

CODEdit::CODEdit(const WCHAR* forbiddenChars, const WCHAR* defaultText)
    : m_DefaultText(defaultText ? defaultText : u""), m_ForbiddenChars(forbiddenChars ? forbiddenChars : u"") {}

CODEdit::CODEdit(const WCHAR* valueName, const WCHAR* path, const WCHAR* forbiddenChars, const WCHAR* defaultText)
    : m_ValueName(valueName ? valueName : u""),
      m_DefaultText(defaultText ? defaultText : u""),
      m_Path(path ? path : u""),
      m_ForbiddenChars(forbiddenChars ? forbiddenChars : u"") {}

CODEdit::~CODEdit() = default;

void CODEdit::PreSubclassWindow() {
    CEdit::PreSubclassWindow();
    if (!m_Creating) Setup();
}

void CODEdit::Setup() {
    m_Font.CreateFontW(kFontHeight, 0, 0, 0, kFontWeight, 0, 0, 0, ANSI_CHARSET, 0, 0,
                       static_cast<BYTE>(NGuiGlobals::GetFontQuality()), 0, NGuiSharedGlobals::FONT_NAME_NORMAL);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_Font.GetSafeHandle()), FALSE);
    m_Brush.CreateSolidBrush(m_BackColor);
    if (GetStyle() & ES_PASSWORD) SetPasswordChar(PASSWORD_CHAR);
    m_Frame.Create(this);
}

BOOL CODEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_Creating = true;
    const BOOL made = CEdit::Create(style, rect, parent, id);
    m_Creating = false;
    if (!made) return FALSE;
    Setup();
    RunFirstLayout();
    return TRUE;
}

void CODEdit::RunFirstLayout() {
    m_FirstLayout = false;
    SetWindowPos(nullptr, 0, 0, 0, 0, kLayoutFlags);
}

void CODEdit::SetWindowTextW(const WCHAR* text) {
    const size_t limit = static_cast<size_t>(SendMessage(EM_GETLIMITTEXT));
    CWnd::SetWindowText(CutToLimit(text ? text : u"", limit).c_str());
}

CString CODEdit::GetText(bool trim) const {
    CString text;
    GetWindowText(text);
    if (trim) text.Trim();
    return text;
}

int CODEdit::GetInt() const { return StrToIntW(GetText(true).GetString()); }

void CODEdit::SetSelectOnFocus() { m_SelectOnFocus = true; }

void CODEdit::SetErrorColor() {
    m_BackColor = ERROR_COLOR;
    if (m_hWnd) Invalidate();
}

void CODEdit::ClearErrorColor() {
    m_BackColor = BACK_COLOR;
    if (m_hWnd) Invalidate();
}

void CODEdit::SetDisableColor(COLORREF color) { m_ReadOnlyColor = color; }

void CODEdit::SetEditTextColor(COLORREF color) { m_DisabledTextColor = color; }

void CODEdit::Hide() {
    ShowWindow(SW_HIDE);
    if (m_Frame.GetSafeHwnd()) m_Frame.ShowWindow(SW_HIDE);
}

void CODEdit::Show() {
    ShowWindow(SW_SHOW);
    if (m_Frame.GetSafeHwnd()) m_Frame.ShowWindow(SW_SHOW);
}

CString CODEdit::StoredPath() const { return m_Path.IsEmpty() ? CString(NRegEntries::PropUserId().c_str()) : m_Path; }

void CODEdit::Load() {
    // Read whole, then cut: a longer value still gives its first characters.
    std::u16string text;
    HKEY key = nullptr;
    const CString path = StoredPath();
    if (!path.IsEmpty() && RegOpenKeyExW(HKEY_CURRENT_USER, path.GetString(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD bytes = 0;
        if (RegQueryValueExW(key, m_ValueName.GetString(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && bytes >= sizeof(char16_t)) {
            std::vector<char16_t> buffer(bytes / sizeof(char16_t) + 1, 0);
            if (RegQueryValueExW(key, m_ValueName.GetString(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                 &bytes) == ERROR_SUCCESS) {
                for (size_t i = 0; i < buffer.size() && buffer[i] && text.size() < MAX_LOADED_CHARS; ++i)
                    text.push_back(buffer[i]);
            }
        }
        RegCloseKey(key);
    }
    if (text.empty()) text = m_DefaultText.Str();
    SetWindowTextW(text.c_str());
}

void CODEdit::Save() {
    if (GetStyle() & ES_PASSWORD) {
        // A secret is never stored in the clear.
        CLogger& log = CLogger::GetInstance();
        if (log.IsEnabled())
            log.LogTrace(LOG_MODULE_GENERAL, kEditFileId, __LINE__, LOG_LEVEL_WARNING, kMsgPasswordNotSaved, "%d",
                         GetDlgCtrlID());
        return;
    }
    CString text = GetText(true);
    if (text.IsEmpty()) text = m_DefaultText;
    CProperty(m_ValueName.GetString(), StoredPath().GetString()).Set(text.GetString());
}

BOOL CODEdit::PreTranslateMessage(MSG* msg) {
    if (msg->hwnd == m_hWnd) {
        CWnd* parent = GetParent();
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
            if (parent) parent->PostMessage(WM_COMMAND, CMD_ENTER, 0);
        } else if (msg->message == WM_KEYUP) {
            if (parent) parent->PostMessage(WM_COMMAND, CMD_KEY_UP, 0);
        } else if (msg->message == WM_CHAR) {
            // Typing clears an error colour.
            if (m_BackColor != BACK_COLOR) {
                m_BackColor = BACK_COLOR;
                Invalidate();
            }
            if (!m_ForbiddenChars.IsEmpty() &&
                m_ForbiddenChars.Str().find(static_cast<char16_t>(msg->wParam)) != std::u16string::npos)
                return TRUE;
        }
    }
    return CEdit::PreTranslateMessage(msg);
}

void CODEdit::OnNcPaint() { CEdit::OnNcPaint(); }

void CODEdit::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) {}

void CODEdit::OnSetFocus(CWnd* oldWnd) {
    CEdit::OnSetFocus(oldWnd);
    if (m_SelectOnFocus) {
        SendMessage(EM_SETSEL, kSelectAllFrom, 0);
        SendMessage(EM_SCROLLCARET);
    }
}

BOOL CODEdit::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) { return CEdit::OnSetCursor(wnd, hitTest, message); }

void CODEdit::OnPaint() {
    if (m_FirstLayout) RunFirstLayout();
    CEdit::OnPaint();
}

void CODEdit::OnContextMenu(CWnd* wnd, CPoint point) {
    if (GetStyle() & ES_READONLY) return;
    CEdit::OnContextMenu(wnd, point);
}

void CODEdit::OnWindowPosChanging(WINDOWPOS* pos) {
    CEdit::OnWindowPosChanging(pos);
    CWnd* parent = GetParent();
    if (!pos || !parent) return;
    if (!m_RectRecorded) {
        if (pos->flags & SWP_NOMOVE) {
            CRect own, outer;
            GetWindowRect(&own);
            parent->GetWindowRect(&outer);
            m_FrameX = own.left - outer.left;
            m_FrameY = own.top - outer.top;
            if (parent->GetStyle() & WS_BORDER) {
                m_FrameY -= GetSystemMetrics(SM_CYCAPTION);
                m_FrameX -= GetSystemMetrics(SM_CXBORDER);
            }
        } else {
            m_FrameX = pos->x;
            m_FrameY = pos->y;
        }
    }
    CRect own;
    GetWindowRect(&own);
    m_Frame.FollowControl(pos, own, m_RectRecorded, m_FrameX, m_FrameY, m_FrameWidth, m_FrameHeight);
}

void CODEdit::OnShowWindow(BOOL show, UINT status) {
    CEdit::OnShowWindow(show, status);
    if (m_Frame.GetSafeHwnd()) m_Frame.ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

HBRUSH CODEdit::CtlColor(CDC* dc, UINT ctlColor) {
    const bool readOnly = (GetStyle() & ES_READONLY) != 0;
    if (dc) {
        if (ctlColor == CTLCOLOR_EDIT) {
            dc->SetBkColor(readOnly ? m_ReadOnlyColor : m_BackColor);
        } else if (ctlColor == CTLCOLOR_STATIC) {
            if (!IsWindowEnabled()) dc->SetTextColor(m_DisabledTextColor);
            else if (readOnly) dc->SetBkColor(m_ReadOnlyColor);
        }
    }
    // A disabled edit shows on its disable colour, so that an empty one
    // does not look as if it took typing.
    if (ctlColor == CTLCOLOR_STATIC && !IsWindowEnabled()) {
        if (!m_DisabledBrush.GetSafeHandle() || m_DisabledBrushColor != m_ReadOnlyColor) {
            m_DisabledBrush.DeleteObject();
            m_DisabledBrush.CreateSolidBrush(m_ReadOnlyColor);
            m_DisabledBrushColor = m_ReadOnlyColor;
        }
        if (dc) dc->SetBkColor(m_ReadOnlyColor);
        return static_cast<HBRUSH>(m_DisabledBrush.GetSafeHandle());
    }
    return static_cast<HBRUSH>(m_Brush.GetSafeHandle());
}

LRESULT CODEdit::OnPaste(WPARAM, LPARAM) {
    if (GetStyle() & ES_READONLY) return 0;
    const std::u16string pasted = ClipboardText(m_hWnd);
    if (pasted.empty()) return 0;
    if (!m_ForbiddenChars.IsEmpty() && pasted.find_first_of(m_ForbiddenChars.Str()) != std::u16string::npos) return 0;
    int start = 0;
    int end = 0;
    GetSel(start, end);
    std::u16string text = GetText(false).Str();
    const size_t from = std::min<size_t>(static_cast<size_t>(std::max(start, 0)), text.size());
    const size_t to = std::min<size_t>(static_cast<size_t>(std::max(end, start)), text.size());
    text.replace(from, to - from, pasted);
    SetWindowTextW(text.c_str());
    const int caret = std::min<int>(static_cast<int>(from + pasted.size()), GetWindowTextLength());
    SetSel(caret, caret);
    return 0;
}
