// Popup menus tracked in a loop on the caller's thread: windows of class
// "#32768" drawn with the menu font, driven by keys and the mouse.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "MenuData.h"
#include "platform/Threads.h"
#include "platform/WinError.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/User.h"

using namespace zuvo::ui::menu;

namespace {

constexpr char16_t kMenuClass[] = u"#32768";
constexpr int kCheckArea = 20;  // the check mark's column, left of the text
constexpr int kRightMargin = 20;
constexpr int kSeparatorHeight = 8;

// What one level of a tracked menu shows: an item and where it is drawn.
struct Row {
    UINT type, state, id;
    HMENU sub;
    ULONG_PTR data;
    std::u16string text;
    RECT rect;
};

struct Level {
    HMENU menu = nullptr;
    HWND hwnd = nullptr;
    std::vector<Row> rows;
    int selected = -1;
};

struct Tracking {
    HWND owner = nullptr;
    UINT flags = 0;
    HFONT font = nullptr;
    std::vector<Level> levels;
    bool done = false;
    UINT chosen = 0;
};

// The menu the calling thread tracks (menus are modal per thread).
thread_local Tracking* t_tracking = nullptr;

std::vector<Row> Snapshot(HMENU menu) {
    std::vector<Row> rows;
    std::lock_guard<std::mutex> g(Lock());
    if (Menu* m = Find(menu))
        for (const Item& it : m->items) rows.push_back(Row{it.type, it.state, it.id, it.sub, it.data, it.text, RECT{}});
    return rows;
}

bool Selectable(const Row& r) { return !(r.type & MFT_SEPARATOR); }
bool Enabled(const Row& r) { return !(r.state & (MF_GRAYED | MF_DISABLED)); }

std::u16string Visible(const std::u16string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        if (text[i] == u'\t') break;
        out.push_back(text[i]);
    }
    return out;
}

char16_t TrackUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

char16_t MnemonicOf(const std::u16string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return TrackUpper(text[i + 1]);
    }
    return 0;
}

// Measures the rows (owner-drawn ones through WM_MEASUREITEM) and returns the
// popup's client size.
SIZE Layout(Tracking& t, Level& level) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, t.font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int textHeight = std::max<int>(tm.tmHeight + 4, GetSystemMetrics(SM_CYMENU));
    int width = 0, y = 0;
    for (Row& r : level.rows) {
        int w = 0, h = textHeight;
        if (r.type & MFT_SEPARATOR) {
            h = kSeparatorHeight;
        } else if (r.type & MFT_OWNERDRAW) {
            MEASUREITEMSTRUCT mi{ODT_MENU, 0, r.id, 0, static_cast<UINT>(textHeight), r.data};
            SendMessageW(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
            w = static_cast<int>(mi.itemWidth);
            h = static_cast<int>(mi.itemHeight);
        } else {
            std::u16string shown = Visible(r.text);
            SIZE s{};
            GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &s);
            w = s.cx;
        }
        r.rect = RECT{0, y, 0, y + h};
        width = std::max(width, w + kCheckArea + kRightMargin);
        y += h;
    }
    for (Row& r : level.rows) r.rect.right = width;
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{width, y};
}

void PaintLevel(Tracking& t, Level& level) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(level.hwnd, &ps);
    RECT client;
    GetClientRect(level.hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ old = SelectObject(dc, t.font);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < level.rows.size(); ++i) {
        const Row& r = level.rows[i];
        const bool selected = static_cast<int>(i) == level.selected;
        RECT rc = r.rect;
        if (r.type & MFT_SEPARATOR) {
            RECT line{rc.left + 2, (rc.top + rc.bottom) / 2 - 1, rc.right - 2, (rc.top + rc.bottom) / 2 + 1};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
            continue;
        }
        if (r.type & MFT_OWNERDRAW) {
            UINT state = (selected ? ODS_SELECTED : 0) | ((r.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                         ((r.state & MF_DISABLED) ? ODS_DISABLED : 0) | ((r.state & MF_CHECKED) ? ODS_CHECKED : 0);
            DRAWITEMSTRUCT di{ODT_MENU, 0,  r.id,  ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(level.menu),
                              dc,       rc, r.data};
            SendMessageW(t.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
            continue;
        }
        if (selected) FillRect(dc, &rc, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(!Enabled(r) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        if (r.state & MF_CHECKED) {
            // A check mark (or a dot for a radio item) in the left column.
            RECT mark{rc.left + 6, (rc.top + rc.bottom) / 2 - 3, rc.left + 12, (rc.top + rc.bottom) / 2 + 3};
            HBRUSH b = CreateSolidBrush(GetTextColor(dc));
            FillRect(dc, &mark, b);
            DeleteObject(b);
        }
        RECT text{rc.left + kCheckArea, rc.top, rc.right - kRightMargin, rc.bottom};
        size_t tab = r.text.find(u'\t');
        std::u16string label = r.text.substr(0, tab);
        DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (r.sub) {
            RECT arrow{rc.right - 14, rc.top, rc.right - 4, rc.bottom};
            DrawTextW(dc, u">", 1, &arrow, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        }
    }
    SelectObject(dc, old);
    EndPaint(level.hwnd, &ps);
}

LRESULT MenuWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        if (Tracking* t = t_tracking)
            for (Level& l : t->levels)
                if (l.hwnd == hwnd) {
                    PaintLevel(*t, l);
                    return 0;
                }
        break;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool EnsureMenuClass() {
    static bool ok = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_GLOBALCLASS | CS_SAVEBITS | CS_DROPSHADOW;
        wc.lpfnWndProc = &MenuWindowProc;
        wc.lpszClassName = kMenuClass;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return ok;
}

void Select(Tracking& t, Level& level, int index) {
    if (level.selected == index) return;
    level.selected = index;
    if (index >= 0 && !(t.flags & TPM_NONOTIFY)) {
        const Row& r = level.rows[static_cast<size_t>(index)];
        UINT f = r.state | (r.sub ? MF_POPUP : 0) | ((r.type & MFT_OWNERDRAW) ? MF_OWNERDRAW : 0);
        SendMessageW(t.owner, WM_MENUSELECT, MAKEWPARAM(r.sub ? static_cast<UINT>(index) : r.id, f),
                     reinterpret_cast<LPARAM>(level.menu));
    }
    InvalidateRect(level.hwnd, nullptr, TRUE);
    UpdateWindow(level.hwnd);
}

// Shows one level of the menu at a screen point.
bool Open(Tracking& t, HMENU menu, POINT at, int index, bool alignRight, bool alignBottom) {
    if (!(t.flags & TPM_NONOTIFY))
        SendMessageW(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, FALSE));
    Level level;
    level.menu = menu;
    level.rows = Snapshot(menu);
    SIZE client = Layout(t, level);
    RECT frame{0, 0, client.cx, client.cy};
    const DWORD style = WS_POPUP | WS_BORDER, ex = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    AdjustWindowRectEx(&frame, style, FALSE, ex);
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    if (alignRight) at.x -= w;
    if (alignBottom) at.y -= h;
    // Kept on the screen.
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    at.x = std::max<LONG>(screen.left, std::min<LONG>(at.x, screen.right - w));
    at.y = std::max<LONG>(screen.top, std::min<LONG>(at.y, screen.bottom - h));
    level.hwnd = CreateWindowExW(ex, kMenuClass, u"", style, at.x, at.y, w, h, t.owner, nullptr, nullptr, nullptr);
    if (!level.hwnd) return false;
    t.levels.push_back(std::move(level));
    ShowWindow(t.levels.back().hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(t.levels.back().hwnd);
    return true;
}

void CloseLevel(Tracking& t) {
    if (t.levels.empty()) return;
    DestroyWindow(t.levels.back().hwnd);
    t.levels.pop_back();
}

void Finish(Tracking& t, UINT id) {
    t.chosen = id;
    t.done = true;
}

// Opens the submenu of the selected row, or chooses the row.
void Execute(Tracking& t, int index) {
    Level& level = t.levels.back();
    if (index < 0 || static_cast<size_t>(index) >= level.rows.size()) return;
    const Row& r = level.rows[static_cast<size_t>(index)];
    if (!Selectable(r) || !Enabled(r)) return;
    Select(t, level, index);
    if (r.sub) {
        RECT wr;
        GetWindowRect(level.hwnd, &wr);
        POINT at{wr.right - 3, wr.top + r.rect.top};
        HMENU sub = r.sub;
        if (Open(t, sub, at, index, false, false)) {
            Level& opened = t.levels.back();
            for (size_t i = 0; i < opened.rows.size(); ++i)
                if (Selectable(opened.rows[i])) {
                    Select(t, opened, static_cast<int>(i));
                    break;
                }
        }
        return;
    }
    Finish(t, r.id);
}

void Move(Tracking& t, int step) {
    Level& level = t.levels.back();
    const int n = static_cast<int>(level.rows.size());
    if (n == 0) return;
    int at = level.selected;
    for (int i = 0; i < n; ++i) {
        at = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
        if (Selectable(level.rows[static_cast<size_t>(at)])) {
            Select(t, level, at);
            return;
        }
    }
}

void Letter(Tracking& t, char16_t ch, bool system) {
    Level& level = t.levels.back();
    ch = TrackUpper(ch);
    std::vector<int> matches;
    for (size_t i = 0; i < level.rows.size(); ++i)
        if (Selectable(level.rows[i]) && MnemonicOf(level.rows[i].text) == ch) matches.push_back(static_cast<int>(i));
    if (matches.size() == 1) {
        Execute(t, matches[0]);
        return;
    }
    if (matches.size() > 1) {
        auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
        Select(t, level, next == matches.end() ? matches[0] : *next);
        return;
    }
    // No item marks the letter: the owner decides (owner-drawn items have no text).
    LRESULT answer = SendMessageW(t.owner, WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP | (system ? MF_SYSMENU : 0)),
                                  reinterpret_cast<LPARAM>(level.menu));
    int index = static_cast<int>(LOWORD(answer));
    switch (HIWORD(answer)) {
    case MNC_EXECUTE: Execute(t, index); break;
    case MNC_SELECT:
        if (index >= 0 && static_cast<size_t>(index) < level.rows.size()) Select(t, level, index);
        break;
    case MNC_CLOSE: Finish(t, 0); break;
    default: break;
    }
}

int RowAt(const Level& level, POINT screen) {
    POINT p = screen;
    ScreenToClient(level.hwnd, &p);
    for (size_t i = 0; i < level.rows.size(); ++i)
        if (PtInRect(&level.rows[i].rect, p)) return static_cast<int>(i);
    return -1;
}

// Handles one message of the tracking loop; false when it is not the menu's.
bool Handle(Tracking& t, const MSG& msg) {
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        switch (msg.wParam) {
        case VK_DOWN: Move(t, 1); break;
        case VK_UP: Move(t, -1); break;
        case VK_RIGHT: Execute(t, t.levels.back().selected); break;
        case VK_LEFT:
            if (t.levels.size() > 1) CloseLevel(t);
            break;
        case VK_ESCAPE:
            if (t.levels.size() > 1) CloseLevel(t);
            else Finish(t, 0);
            break;
        case VK_RETURN: Execute(t, t.levels.back().selected); break;
        case VK_MENU: break;  // Alt is held for Alt+letter
        case VK_F10: Finish(t, 0); break;
        default: {
            // Letters come as characters.
            MSG copy = msg;
            TranslateMessage(&copy);
            break;
        }
        }
        return true;
    case WM_KEYUP:
    case WM_SYSKEYUP: return true;
    case WM_CHAR:
    case WM_SYSCHAR:
        if (msg.wParam > u' ') Letter(t, static_cast<char16_t>(msg.wParam), msg.message == WM_SYSCHAR);
        return true;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: {
        POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        if (msg.message != WM_NCLBUTTONDOWN && msg.message != WM_NCRBUTTONDOWN) ClientToScreen(msg.hwnd, &screen);
        for (size_t li = t.levels.size(); li-- > 0;) {
            Level& level = t.levels[li];
            if (msg.hwnd != level.hwnd) continue;
            while (t.levels.size() > li + 1) CloseLevel(t);
            int row = RowAt(t.levels.back(), screen);
            if (msg.message == WM_MOUSEMOVE) {
                if (row >= 0 && Selectable(t.levels.back().rows[static_cast<size_t>(row)]))
                    Select(t, t.levels.back(), row);
            } else if (msg.message == WM_LBUTTONUP || (msg.message == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON))) {
                Execute(t, row);
            }
            return true;
        }
        // A press outside the menu dismisses it.
        if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP && msg.message != WM_RBUTTONUP) Finish(t, 0);
        return msg.message != WM_MOUSEMOVE;
    }
    default: return false;
    }
}

}  // namespace

namespace {

BOOL Track(HMENU menu, UINT flags, int x, int y, HWND owner, bool fromKeyboard) {
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (t_tracking || !EnsureMenuClass()) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    Tracking t;
    t.owner = owner;
    t.flags = flags;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    t.font = CreateFontIndirectW(&metrics.lfMenuFont);
    t_tracking = &t;
    if (!(flags & TPM_NONOTIFY)) SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    bool shown = Open(t, menu, POINT{x, y}, 0, (flags & TPM_RIGHTALIGN) != 0, (flags & TPM_BOTTOMALIGN) != 0);
    if (shown && fromKeyboard) Move(t, 1);
    int quit = -1;
    while (shown && !t.done) {
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            quit = static_cast<int>(msg.wParam);
            break;
        }
        // WM_CANCELMODE for the owner (posted to it) ends the menu; the owner still gets it.
        if (msg.message == WM_CANCELMODE && msg.hwnd == owner) {
            DispatchMessageW(&msg);
            Finish(t, 0);
            break;
        }
        if (Handle(t, msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (!IsWindow(owner)) Finish(t, 0);
    }
    while (!t.levels.empty()) CloseLevel(t);
    t_tracking = nullptr;
    DeleteObject(t.font);
    if (IsWindow(owner) && !(flags & TPM_NONOTIFY)) SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    if (quit >= 0) PostQuitMessage(quit);
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(t.chosen);
    if (t.chosen && IsWindow(owner) && !(flags & TPM_NONOTIFY))
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
    return t.chosen ? TRUE : FALSE;
}

}  // namespace

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS*) {
    return Track(menu, flags, x, y, owner, false);
}

BOOL zuvo::ui::menu::TrackFromKeyboard(HMENU menu, UINT flags, int x, int y, HWND owner) {
    return Track(menu, flags, x, y, owner, true);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() {
    Tracking* t = t_tracking;
    if (!t) return FALSE;
    Finish(*t, 0);
    return TRUE;
}

namespace {

struct SystemMenus {
    std::mutex lock;
    std::unordered_map<HWND, HMENU> menus;
};

SystemMenus& TheSystemMenus() {
    static auto* s = new SystemMenus;  // lives until the process ends
    return *s;
}

HMENU MakeSystemMenu() {
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, SC_RESTORE, u"&Restore");
    AppendMenuW(m, MF_STRING, SC_MOVE, u"&Move");
    AppendMenuW(m, MF_STRING, SC_SIZE, u"&Size");
    AppendMenuW(m, MF_STRING, SC_MINIMIZE, u"Mi&nimize");
    AppendMenuW(m, MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING, SC_CLOSE, u"&Close\tAlt+F4");
    return m;
}

}  // namespace

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    SystemMenus& s = TheSystemMenus();
    std::lock_guard<std::mutex> g(s.lock);
    // Menus of windows that are gone are dropped here.
    for (auto it = s.menus.begin(); it != s.menus.end();) {
        if (!IsWindow(it->first)) {
            DestroyMenu(it->second);
            it = s.menus.erase(it);
        } else {
            ++it;
        }
    }
    auto it = s.menus.find(hwnd);
    if (revert) {
        if (it != s.menus.end()) {
            DestroyMenu(it->second);
            s.menus.erase(it);
        }
        return nullptr;
    }
    if (it != s.menus.end()) return it->second;
    HMENU m = MakeSystemMenu();
    s.menus[hwnd] = m;
    return m;
}
