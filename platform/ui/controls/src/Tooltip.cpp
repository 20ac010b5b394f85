// "tooltips_class32": tools, relayed mouse moves, the initial, shown and
// reshow delays on the window system's time-scaled timers, and the tip as a
// topmost window that never activates.
#include <algorithm>
#include <vector>

#include "ControlCommon.h"
#include "platform/Time.h"
#include "platform/ui/CommonControls.h"

namespace zuvo::controls {

namespace {

// Mouse messages reach the tip through TTM_RELAYEVENT, sent by the program or by the procedure put
// in front of a tool's own. Relaying finds the tool under the pointer and, when that changes,
// hides the old tip and starts the show timer. When it fires, the text is fetched, the window
// sized and placed, and the pop timer started, which hides the tip again. All of this shares one
// record per tip window, whose current tool is an index and so must be adjusted when tools are
// removed.
constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2;
constexpr char16_t kSubclassProp[] = u"ZuvoTooltipOf";
// Holds the window procedure the tool had before, to which its messages are passed on.
constexpr char16_t kOldProcProp[] = u"ZuvoTooltipOldProc";

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    // With TTF_IDISHWND this is the tool's window handle, otherwise a number chosen by the caller.
    // Together with hwnd it is the key by which Find looks up a tool.
    UINT_PTR id = 0;
    // In client coordinates of hwnd, and not used for tools with TTF_IDISHWND.
    RECT rect{};
    HINSTANCE hinst = nullptr;
    std::u16string text;
    // The text is asked of hwnd with TTN_NEEDTEXTW each time it is needed, instead of being kept
    // in text.
    bool callback = false;
    LPARAM param = 0;
};

struct TipRecord {
    std::vector<Tool> tools;
    bool active = true;
    // Zero or less means one line without wrapping; a positive value wraps the text at that width.
    int maxWidth = -1;
    // Delays in milliseconds.
    UINT initial = 500, autopop = 5000, reshow = 100;
    int current = -1;  // the tool under the mouse
    bool shown = false;
    DWORD lastHidden = 0;
    std::u16string text;  // the text shown
    HFONT font = nullptr;
};

// The structure has grown over time, and cbSize tells which of the three layouts the caller uses.
bool SizeOk(UINT size) {
    return size == TTTOOLINFOW_V1_SIZE || size == TTTOOLINFOW_V2_SIZE || size == TTTOOLINFOW_V3_SIZE;
}

int Find(const TipRecord& r, HWND hwnd, UINT_PTR id) {
    for (size_t i = 0; i < r.tools.size(); ++i)
        if (r.tools[i].hwnd == hwnd && r.tools[i].id == id) return static_cast<int>(i);
    return -1;
}

// The tool a mouse message of `hwnd` at client point `pt` is over.
int ToolAt(const TipRecord& r, HWND hwnd, POINT pt) {
    for (size_t i = 0; i < r.tools.size(); ++i) {
        const Tool& t = r.tools[i];
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == hwnd) return static_cast<int>(i);
        } else if (t.hwnd == hwnd && PtInRect(&t.rect, pt)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Also cancels a tip that is still waiting to be shown. TTN_POP goes to the current tool's window,
// so callers must change or erase that tool only after this call.
void Hide(HWND tip, TipRecord& r) {
    KillTimer(tip, kShowTimer);
    KillTimer(tip, kPopTimer);
    if (!r.shown) return;
    // Cleared before any message goes out, so a call that comes back in from the notice ends at
    // the test above.
    r.shown = false;
    r.lastHidden = GetTickCount();
    ShowWindow(tip, SW_HIDE);
    NMHDR h{tip, r.current >= 0 ? r.tools[static_cast<size_t>(r.current)].id : 0, TTN_POP};
    if (r.current >= 0)
        SendMessageW(r.tools[static_cast<size_t>(r.current)].hwnd, WM_NOTIFY, h.idFrom, reinterpret_cast<LPARAM>(&h));
}

std::u16string TextOf(HWND tip, TipRecord& r, const Tool& t) {
    if (!t.callback) {
        if (!t.text.empty() || !t.hinst) return t.text;
        return t.text;
    }
    // The parent may answer with a string pointer, with a string resource to load, or by writing
    // into szText; they are tried in that order.
    NMTTDISPINFOW info{};
    info.hdr = NMHDR{tip, t.id, TTN_NEEDTEXTW};
    info.uFlags = t.flags;
    info.lParam = t.param;
    SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    // The text is copied while the notice's answer is still valid.
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(info.lpszText)) return info.lpszText;
    if (info.lpszText && IS_INTRESOURCE(info.lpszText)) {
        WCHAR buffer[512];
        int n = LoadStringW(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)), buffer, 512);
        // A failed load returns 0 and so gives an empty text, which means no tip.
        return std::u16string(buffer, static_cast<size_t>(std::max(0, n)));
    }
    (void)r;
    // The search is bounded by the array's 80 characters, so text that fills it without a
    // terminator is still read correctly.
    return std::u16string(info.szText, std::find(info.szText, info.szText + 80, u'\0'));
}

// The tip's window size for its text.
SIZE SizeFor(HWND tip, const TipRecord& r, const RECT& work) {
    HDC dc = GetDC(tip);
    HGDIOBJ old = SelectObject(dc, FontOr(r.font));
    // Without a maximum width the box starts far wider than a usual tip, and DT_CALCRECT then cuts
    // it down to the text.
    RECT box{0, 0, r.maxWidth > 0 ? r.maxWidth : 100000, 0};
    DrawTextW(dc, r.text.c_str(), static_cast<int>(r.text.size()), &box,
              DT_CALCRECT | DT_NOPREFIX | (r.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    // The margins are those WM_PAINT leaves, 4 pixels at each side and 3 above and below: text of
    // 100 by 13 needs a window of 108 by 19.
    return SIZE{std::min<LONG>(box.right + 8, work.right - work.left), box.bottom + 6};
}

void Show(HWND tip, TipRecord& r) {
    if (r.current < 0 || !r.active) return;
    const Tool& t = r.tools[static_cast<size_t>(r.current)];
    r.text = TextOf(tip, r, t);
    // current stays set, so an empty text is not asked for again until the pointer has left the
    // tool.
    if (r.text.empty()) return;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const SIZE size = SizeFor(tip, r, work);
    const int w = size.cx, h = size.cy;
    POINT at{};
    GetCursorPos(&at);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. On a work area 1920 wide, a 200-wide tip at cursor 1900 moves to 1720.
    int x = std::clamp<int>(at.x, work.left, std::max<int>(work.left, work.right - w));
    int y = at.y + 20;
    // No room below the pointer puts the tip above it: with bottom 1040, cursor 1030 and height
    // 19, 1050 + 19 is too low, so y becomes 1030 - 19 - 4 = 1007.
    if (y + h > work.bottom) y = std::max<int>(work.top, at.y - h - 4);
    SetWindowPos(tip, HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip, nullptr, TRUE);
    r.shown = true;
    SetTimer(tip, kPopTimer, r.autopop, nullptr);
    NMHDR n{tip, t.id, TTN_SHOW};
    SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&n));
}

void Relay(HWND tip, TipRecord& r, const MSG& m) {
    if (!r.active) return;
    switch (m.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONDOWN:
        // The current tool is kept, so after a click the tip stays away while the pointer remains
        // on the same tool.
        Hide(tip, r);
        KillTimer(tip, kShowTimer);
        return;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
        POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        // Non-client moves carry screen coordinates, while tool rectangles are in client ones.
        if (m.message == WM_NCMOUSEMOVE) ScreenToClient(m.hwnd, &pt);
        const int tool = ToolAt(r, m.hwnd, pt);
        // Moves within one tool do not restart the delay, nor do they bring back a tip whose time
        // has run out.
        if (tool == r.current) return;
        // Read before Hide, which clears it.
        const bool wasShown = r.shown;
        Hide(tip, r);
        r.current = tool;
        if (tool < 0) return;
        // Straight from one tip to the next, or soon after one hid: the short delay.
        const bool soon = wasShown || GetTickCount() - r.lastHidden < r.reshow * 4;
        // With the defaults, a tip hidden less than 400 ms ago makes the next one appear after 100
        // ms instead of 500.
        SetTimer(tip, kShowTimer, soon ? r.reshow : r.initial, nullptr);
        return;
    }
    default: return;
    }
}

LRESULT SubclassedToolProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto tip = static_cast<HWND>(GetPropW(hwnd, kSubclassProp));
    auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kOldProcProp));
    if (tip && ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_NCMOUSEMOVE)) {
        // Time and screen point are left zero, since Relay reads only the window, the message and
        // lParam.
        MSG m{hwnd, msg, wParam, lParam, 0, POINT{}};
        SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    // The old procedure and the properties are put back while the window still exists. `old` is a
    // local copy, so this last message still reaches it below.
    if (msg == WM_NCDESTROY && old) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        RemovePropW(hwnd, kSubclassProp);
        RemovePropW(hwnd, kOldProcProp);
    }
    return old ? CallWindowProcW(old, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Subclass(HWND tip, const Tool& t) {
    HWND target = (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd;
    // A window is subclassed once, however many tools it holds. A second time would store
    // SubclassedToolProc as its own old procedure and make it call itself without end.
    if (!IsWindow(target) || GetPropW(target, kSubclassProp)) return;
    SetPropW(target, kSubclassProp, tip);
    SetPropW(target, kOldProcProp,
             reinterpret_cast<HANDLE>(
                 SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassedToolProc))));
}

}  // namespace

LRESULT TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        MakeRecord<TipRecord>(hwnd);
        SetWindowLongW(
            hwnd, GWL_EXSTYLE,
            GetWindowLongW(hwnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE));
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    TipRecord* rp = RecordOf<TipRecord>(hwnd);
    if (!rp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    TipRecord& r = *rp;
    switch (msg) {
    case WM_NCDESTROY: DropRecord<TipRecord>(hwnd); return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Lets the mouse through to the window of the same thread beneath, so a tip under the pointer
    // does not cut the tool off from its moves.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc{};
        GetClientRect(hwnd, &rc);
        FillRect(dc, &rc, GetSysColorBrush(COLOR_INFOBK));
        FrameRect(dc, &rc, GetSysColorBrush(COLOR_INFOTEXT));
        HGDIOBJ old = SelectObject(dc, FontOr(r.font));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        // These margins and the wrapping flag below must match SizeFor, or the text will not fit
        // the window.
        RECT t{4, 3, rc.right - 4, rc.bottom - 3};
        DrawTextW(dc, r.text.c_str(), static_cast<int>(r.text.size()), &t,
                  DT_NOPREFIX | (r.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kShowTimer) {
            // A window timer repeats until it is killed, and the tip is to be shown once.
            KillTimer(hwnd, kShowTimer);
            Show(hwnd, r);
        } else if (wParam == kPopTimer) {
            Hide(hwnd, r);
        }
        return 0;
    case WM_SETFONT: r.font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r.font);
    case TTM_ADDTOOLW: {
        auto* ti = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        if (!ti || !SizeOk(ti->cbSize)) return FALSE;  // a record of an unknown size is refused
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        t.hinst = ti->hinst;
        // This marker is not a real pointer, so it is recognised before the text is looked at.
        t.callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
        if (!t.callback && ti->lpszText) {
            if (IS_INTRESOURCE(ti->lpszText)) {
                WCHAR buffer[512];
                int n = LoadStringW(ti->hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(ti->lpszText)), buffer,
                                    512);
                t.text.assign(buffer, static_cast<size_t>(std::max(0, n)));
            } else {
                t.text = ti->lpszText;
            }
        }
        // The smallest layout ends before lParam, so it is read only when the caller's record has
        // it.
        if (ti->cbSize >= TTTOOLINFOW_V2_SIZE) t.param = ti->lParam;
        const int existing = Find(r, t.hwnd, t.id);
        // Adding a tool with a known key overwrites it in place, so the other indexes, current
        // among them, stay valid.
        if (existing >= 0) r.tools[static_cast<size_t>(existing)] = t;
        else r.tools.push_back(t);
        if (t.flags & TTF_SUBCLASS) Subclass(hwnd, t);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        auto* ti = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        if (!ti || !SizeOk(ti->cbSize)) return 0;
        const int i = Find(r, ti->hwnd, ti->uId);
        if (i < 0) return 0;
        // Hide comes first because it still needs the tool for TTN_POP. Removing an earlier tool
        // shifts the current one down: with current 3, deleting 1 leaves it at 2.
        if (i == r.current) Hide(hwnd, r), r.current = -1;
        else if (i < r.current) --r.current;
        r.tools.erase(r.tools.begin() + i);
        return 0;
    }
    case TTM_NEWTOOLRECTW:
    case TTM_UPDATETIPTEXTW: {
        auto* ti = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        if (!ti || !SizeOk(ti->cbSize)) return 0;
        const int i = Find(r, ti->hwnd, ti->uId);
        if (i < 0) return 0;
        Tool& t = r.tools[static_cast<size_t>(i)];
        if (msg == TTM_NEWTOOLRECTW) {
            t.rect = ti->rect;
        } else {
            t.callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
            t.text = (!t.callback && ti->lpszText && !IS_INTRESOURCE(ti->lpszText)) ? ti->lpszText : u"";
            // Otherwise the new text is simply picked up the next time the tip is shown.
            if (r.shown && i == r.current) {
                // The shown tip follows its tool's text where it stands; no text, no tip.
                r.text = TextOf(hwnd, r, t);
                if (r.text.empty()) {
                    Hide(hwnd, r);
                    return 0;
                }
                RECT work{}, at{};
                SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
                GetWindowRect(hwnd, &at);
                const SIZE size = SizeFor(hwnd, r, work);
                // Starts from the tip's present corner, not the cursor, and moves it only as far
                // as the new size needs: left 1800 with a new width of 200 becomes 1720 on a work
                // area ending at 1920. The pop timer is not restarted.
                const int x = std::clamp<int>(at.left, work.left, std::max<int>(work.left, work.right - size.cx));
                const int y = std::clamp<int>(at.top, work.top, std::max<int>(work.top, work.bottom - size.cy));
                SetWindowPos(hwnd, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE);
                InvalidateRect(hwnd, nullptr, TRUE);
            }
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(r.tools.size());
    case TTM_ACTIVATE:
        r.active = wParam != 0;
        // Also drops a pending show. While inactive, Relay ignores the mouse and Show does
        // nothing.
        if (!r.active) Hide(hwnd, r);
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        const int old = r.maxWidth;
        r.maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_SETDELAYTIME: {
        // The low word is taken as signed, so 65535 reads as -1, and a negative value restores the
        // default of that delay.
        const int ms = static_cast<int>(static_cast<SHORT>(LOWORD(lParam)));
        switch (wParam) {
        case TTDT_INITIAL: r.initial = ms < 0 ? 500u : static_cast<UINT>(ms); break;
        case TTDT_AUTOPOP: r.autopop = ms < 0 ? 5000u : static_cast<UINT>(ms); break;
        case TTDT_RESHOW: r.reshow = ms < 0 ? 100u : static_cast<UINT>(ms); break;
        default:
            r.initial = ms < 0 ? 500u : static_cast<UINT>(ms);
            // Derives the other two in the proportions of the defaults: 500 gives 5000 and 100.
            // For an initial delay below 5 the division gives 0, so reshow is held at 1.
            r.autopop = r.initial * 10, r.reshow = std::max(1u, r.initial / 5);
            break;
        }
        return 0;
    }
    case TTM_POP: Hide(hwnd, r); return 0;
    case TTM_RELAYEVENT:
        if (lParam) Relay(hwnd, r, *reinterpret_cast<const MSG*>(lParam));
        return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
