#include "ControlsTestSupport.h"

#include <string>

namespace zuvo::test {

ControlsTest* ControlsTest::s_current = nullptr;

LRESULT ControlsTest::HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ControlsTest* t = s_current;
    if (!t) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_COMMAND: t->notices_.push_back(ControlNotice{msg, LOWORD(wParam), HIWORD(wParam), 0}); return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
        auto bar = reinterpret_cast<HWND>(lParam);
        t->notices_.push_back(ControlNotice{msg, bar ? static_cast<UINT>(GetDlgCtrlID(bar)) : 0u, LOWORD(wParam),
                                            static_cast<SHORT>(HIWORD(wParam))});
        return 0;
    }
    case WM_DRAWITEM: {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        t->draws_.push_back(
            DrawNotice{d->CtlType, d->CtlID, d->itemID, d->itemAction, d->itemState, d->rcItem, d->itemData});
        if (t->paintItems_) {
            HBRUSH b = CreateSolidBrush(
                (d->itemState & ODS_SELECTED) ? RGB(0, 0, 128) : RGB(static_cast<BYTE>(d->itemData * 7), 200, 200));
            FillRect(d->hDC, &d->rcItem, b);
            DeleteObject(b);
        }
        return TRUE;
    }
    case WM_MEASUREITEM: {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (t->rowHeight_) m->itemHeight = t->rowHeight_(m->itemID, m->itemData);
        else m->itemHeight = 16;
        t->measures_.push_back(*m);
        return TRUE;
    }
    case WM_COMPAREITEM: {
        ++t->compares_;
        auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
        return c->itemData1 < c->itemData2 ? -1 : (c->itemData1 > c->itemData2 ? 1 : 0);
    }
    case WM_NOTIFY: {
        auto* h = reinterpret_cast<NMHDR*>(lParam);
        t->notifyCodes_.push_back(h->code);
        if (h->code == TTN_NEEDTEXTW) {
            t->tipIds_.push_back(h->idFrom);
            reinterpret_cast<NMTTDISPINFOW*>(lParam)->lpszText = t->tipText_.data();
            return 0;
        }
        // Only a link control's click carries a link record.
        WCHAR cls[32] = {};
        GetClassNameW(h->hwndFrom, cls, 32);
        if ((h->code == NM_CLICK || h->code == NM_RETURN) && std::u16string(cls) == WC_LINK)
            t->links_.push_back(*reinterpret_cast<NMLINK*>(lParam));
        return h->code == TCN_SELCHANGING ? t->refuseSelChanging_ : 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
        t->colors_.emplace_back(msg, reinterpret_cast<HWND>(lParam));
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_DELETEITEM: t->deletes_.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(lParam)); return TRUE;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void ControlsTest::SetUp() {
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    ASSERT_TRUE(zuvo::ui::RegisterStandardControls());
    s_current = this;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &ControlsTest::HostProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = u"ZuvoControlsHost";
    RegisterClassExW(&wc);
    host_ = CreateWindowExW(0, u"ZuvoControlsHost", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 400,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
    SetActiveWindow(host_);
    Pump();
}

void ControlsTest::TearDown() {
    if (GetCapture()) ReleaseCapture();
    for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
        if (GetKeyState(static_cast<int>(vk)) < 0) zuvo::ui::headless::KeyUp(vk);
    Pump();
    if (host_ && IsWindow(host_)) DestroyWindow(host_);
    Pump();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    s_current = nullptr;
}

HWND ControlsTest::Make(LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int width, int height, int id,
                        DWORD exStyle) {
    HWND h = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, host_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(h, nullptr) << "class " << (className ? className[0] : 0);
    return h;
}

void ControlsTest::ClickIn(HWND control, int x, int y) {
    POINT p{x, y};
    ClientToScreen(control, &p);
    zuvo::ui::headless::Click(p.x, p.y);
    Pump();
}

void ControlsTest::DragIn(HWND control, POINT from, POINT to) {
    ClientToScreen(control, &from);
    ClientToScreen(control, &to);
    zuvo::ui::headless::MouseDown(from.x, from.y);
    zuvo::ui::headless::MouseMove(to.x, to.y);
    zuvo::ui::headless::MouseUp(to.x, to.y);
    Pump();
}

std::vector<UINT> ControlsTest::Codes(int id) const {
    std::vector<UINT> out;
    for (const ControlNotice& n : notices_)
        if (n.message == WM_COMMAND && n.id == static_cast<UINT>(id)) out.push_back(n.code);
    return out;
}

int ControlsTest::Count(int id, UINT code) const {
    int n = 0;
    for (UINT c : Codes(id)) n += c == code ? 1 : 0;
    return n;
}

}  // namespace zuvo::test
