// The display: system metrics and colours, settings, the backend seam, the
// headless backend and its test input.
#include <cstring>
#include <set>
#include <map>

#include "platform/Clipboard.h"

#include "CrossProcess.h"
#include "WindowSystem.h"
#include "platform/WinError.h"
#include "platform/ui/Headless.h"

namespace zuvo::ui::detail {

namespace {

// The headless display: a screen of the test's chosen size; it shows
// nothing (the drawing layer renders windows to images on request).
class HeadlessBackend : public Backend {
public:
    RECT Screen() override {
        std::lock_guard<std::mutex> g(m_lock);
        return m_screen;
    }
    RECT WorkArea() override {
        std::lock_guard<std::mutex> g(m_lock);
        return m_work;
    }
    bool ScreenSaverRunning() override {
        std::lock_guard<std::mutex> g(m_lock);
        return m_saver;
    }
    void Set(int width, int height, const RECT& work) {
        std::lock_guard<std::mutex> g(m_lock);
        m_screen = RECT{0, 0, width, height};
        m_work = work;
    }
    void SetSaver(bool running) {
        std::lock_guard<std::mutex> g(m_lock);
        m_saver = running;
    }
    // Attention asked for, kept for tests (a real display marks the window).
    void WindowFlash(HWND hwnd, bool on) override {
        std::lock_guard<std::mutex> g(m_lock);
        if (on) m_flashing.insert(hwnd);
        else m_flashing.erase(hwnd);
    }
    void WindowDestroyed(HWND hwnd) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_flashing.erase(hwnd);
    }
    bool Flashing(HWND hwnd) {
        std::lock_guard<std::mutex> g(m_lock);
        return m_flashing.count(hwnd) != 0;
    }
    bool PutClipboard(unsigned format, const std::vector<uint8_t>& bytes) override {
        std::lock_guard<std::mutex> g(m_lock);
        if (format == 0) m_clipboard.clear();
        else m_clipboard[format] = bytes;
        return true;
    }
    std::optional<std::vector<uint8_t>> GetClipboard(unsigned format) override {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_clipboard.find(format);
        if (it == m_clipboard.end()) return std::nullopt;
        return it->second;
    }

private:
    std::mutex m_lock;
    std::map<unsigned, std::vector<uint8_t>> m_clipboard;
    RECT m_screen{0, 0, 1024, 768};
    RECT m_work{0, 0, 1024, 738};
    bool m_saver = false;
    std::set<HWND> m_flashing;
};

std::shared_ptr<HeadlessBackend> Headless() {
    static auto* h = new std::shared_ptr<HeadlessBackend>(std::make_shared<HeadlessBackend>());
    return *h;
}

// Sizes of the classic look at 96 dots per inch.
struct Metric {
    int index;
    int value;
};
constexpr Metric kMetrics[] = {
    {SM_CXVSCROLL, 17},   {SM_CYHSCROLL, 17}, {SM_CYCAPTION, 19},   {SM_CXBORDER, 1},     {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, 3},   {SM_CYDLGFRAME, 3}, {SM_CYVTHUMB, 17},    {SM_CXHTHUMB, 17},    {SM_CXICON, 32},
    {SM_CYICON, 32},      {SM_CXCURSOR, 32},  {SM_CYCURSOR, 32},    {SM_CYMENU, 19},      {SM_CYVSCROLL, 17},
    {SM_CXHSCROLL, 17},   {SM_CXMIN, 112},    {SM_CYMIN, 27},       {SM_CXSIZE, 18},      {SM_CYSIZE, 18},
    {SM_CXFRAME, 4},      {SM_CYFRAME, 4},    {SM_CXMINTRACK, 112}, {SM_CYMINTRACK, 27},  {SM_CXDOUBLECLK, 4},
    {SM_CYDOUBLECLK, 4},  {SM_CXEDGE, 2},     {SM_CYEDGE, 2},       {SM_CXSMICON, 16},    {SM_CYSMICON, 16},
    {SM_CYSMCAPTION, 15}, {SM_CXDRAG, 4},     {SM_CYDRAG, 4},       {SM_CXMENUCHECK, 13}, {SM_CYMENUCHECK, 13},
    {SM_CMONITORS, 1},
};

// The classic colour scheme, by COLOR_ index.
constexpr COLORREF kColors[] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(10, 36, 106),
    RGB(212, 208, 200),
};
constexpr int kColorCount = static_cast<int>(sizeof kColors / sizeof kColors[0]);

// System-colour brushes are handle values of their own that no drawing
// object uses: this tag with the colour index in the low byte.
constexpr uintptr_t kSysBrushTag = 0x5C5C0000u;

void FillFont(LOGFONTW& f, int weight) {
    std::memset(&f, 0, sizeof f);
    f.lfHeight = -11;  // 8 points at 96 dots per inch
    f.lfWeight = weight;
    const char16_t face[] = u"Sans";
    std::memcpy(f.lfFaceName, face, sizeof face);
}

}  // namespace

namespace {

// The stand-in lives as long as the process: its address is kept, so a look
// at the backend copies no shared pointer.
Backend& HeadlessRef() {
    static Backend* const headless = Headless().get();
    return *headless;
}

}  // namespace

Backend& TheBackend() {
    {
        Guard g(S().lock);
        if (S().backend) return *S().backend;
    }
    return HeadlessRef();
}

Backend& TheBackendLocked() { return S().backend ? *S().backend : HeadlessRef(); }

void NotifyChanged(HWND hwnd) {
    bool top = false;
    {
        Guard g(S().lock);
        Wnd* w = Find(hwnd);
        top = w && !w->parent && !w->messageOnly;
    }
    if (!top) return;
    zuvo::ui::xproc::Publish(hwnd);
    TheBackend().WindowChanged(hwnd);
}

}  // namespace zuvo::ui::detail

using namespace zuvo::ui::detail;

int GetSystemMetrics(int index) {
    // Fixed sizes first: the frame code asks for them with the window lock held.
    for (const Metric& m : kMetrics)
        if (m.index == index) return m.value;
    RECT screen = TheBackend().Screen();
    RECT work = TheBackend().WorkArea();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return screen.right - screen.left;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return screen.bottom - screen.top;
    case SM_XVIRTUALSCREEN: return screen.left;
    case SM_YVIRTUALSCREEN: return screen.top;
    case SM_CXFULLSCREEN: return work.right - work.left;
    case SM_CYFULLSCREEN: return work.bottom - work.top - 19;
    case SM_CXMAXIMIZED: return work.right - work.left + 8;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 8;
    default: return 0;
    }
}

DWORD GetSysColor(int index) { return index >= 0 && index < kColorCount ? kColors[index] : 0; }

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kColorCount) return nullptr;
    return reinterpret_cast<HBRUSH>(kSysBrushTag | static_cast<uintptr_t>(index));
}

BOOL SystemParametersInfoW(UINT action, UINT, PVOID param, UINT) {
    switch (action) {
    case SPI_GETWORKAREA:
        if (!param) break;
        *static_cast<RECT*>(param) = TheBackend().WorkArea();
        return TRUE;
    case SPI_SETWORKAREA: {
        if (!param) break;
        Guard g(S().lock);
        if (S().backend && S().backend != Headless()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        RECT s = Headless()->Screen();
        Headless()->Set(s.right - s.left, s.bottom - s.top, *static_cast<RECT*>(param));
        return TRUE;
    }
    case SPI_GETSCREENSAVERRUNNING:
        if (!param) break;
        *static_cast<BOOL*>(param) = TheBackend().ScreenSaverRunning() ? TRUE : FALSE;
        return TRUE;
    case SPI_GETSCREENSAVEACTIVE:
        if (!param) break;
        *static_cast<BOOL*>(param) = FALSE;
        return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
        auto* m = static_cast<NONCLIENTMETRICSW*>(param);
        // Callers built for older systems pass the record without its last field.
        const UINT older = static_cast<UINT>(sizeof(NONCLIENTMETRICSW) - sizeof(int));
        if (!m || (m->cbSize != sizeof(NONCLIENTMETRICSW) && m->cbSize != older)) break;
        UINT size = m->cbSize;
        std::memset(m, 0, size);
        m->cbSize = size;
        m->iBorderWidth = 1;
        m->iScrollWidth = m->iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
        m->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
        m->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
        m->iSmCaptionWidth = m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 2;
        m->iMenuWidth = m->iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
        FillFont(m->lfCaptionFont, 700);
        FillFont(m->lfSmCaptionFont, 700);
        FillFont(m->lfMenuFont, 400);
        FillFont(m->lfStatusFont, 400);
        FillFont(m->lfMessageFont, 400);
        return TRUE;
    }
    default: break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

namespace zuvo::ui {

bool IsSysColorBrush(HBRUSH brush, int* colorIndex) {
    auto v = reinterpret_cast<uintptr_t>(brush);
    int index = -1;
    if (v >= 1 && v <= static_cast<uintptr_t>(kColorCount))
        index = static_cast<int>(v) - 1;  // a class background given as COLOR_x + 1
    else if ((v & ~static_cast<uintptr_t>(0xFF)) == kSysBrushTag && (v & 0xFF) < static_cast<uintptr_t>(kColorCount))
        index = static_cast<int>(v & 0xFF);
    if (index < 0) return false;
    if (colorIndex) *colorIndex = index;
    return true;
}

void SetBackend(std::shared_ptr<Backend> backend) {
    Guard g(S().lock);
    S().backend = std::move(backend);
}

Backend& CurrentBackend() { return TheBackend(); }

TopLevelState ReadTopLevel(HWND hwnd) {
    TopLevelState t;
    Guard g(S().lock);
    Wnd* w = Find(hwnd);
    if (!w) return t;
    t.exists = true;
    t.style = w->style;
    t.exStyle = w->exStyle;
    t.rect = w->rect;
    t.owner = w->owner;
    t.text = w->text;
    t.className = w->cls ? w->cls->name : std::u16string();
    if ((w->exStyle & WS_EX_LAYERED) && (w->layeredFlags & LWA_ALPHA)) t.alpha = w->layeredAlpha;
    t.foreground = S().foreground == hwnd;
    return t;
}

namespace {

// The clipboard's data lives with the display, whichever backend is current.
const bool g_clipboardStoreInstalled = [] {
    zuvo::shell::ClipboardStore store;
    store.put = [](unsigned format, const std::vector<uint8_t>& bytes) {
        return TheBackend().PutClipboard(format, bytes);
    };
    store.get = [](unsigned format) { return TheBackend().GetClipboard(format); };
    zuvo::shell::SetClipboardStore(store);
    return true;
}();

}  // namespace

namespace headless {

void SetScreen(int width, int height, const RECT& workArea) {
    {
        Guard g(S().lock);
        S().backend = nullptr;
    }
    Headless()->Set(width, height, workArea);
}

void SetScreenSaverRunning(bool running) { Headless()->SetSaver(running); }
bool IsFlashing(HWND hwnd) { return Headless()->Flashing(hwnd); }

void MouseMove(int x, int y) { InputMouseMove(POINT{x, y}); }

void MouseDown(int x, int y, MouseButton button) {
    InputMouseMove(POINT{x, y});
    InputMouseButton(button, true, POINT{x, y});
}

void MouseUp(int x, int y, MouseButton button) {
    InputMouseMove(POINT{x, y});
    InputMouseButton(button, false, POINT{x, y});
}

void Click(int x, int y, MouseButton button) {
    MouseDown(x, y, button);
    InputMouseButton(button, false, POINT{x, y});
}

void DoubleClick(int x, int y, MouseButton button) {
    Click(x, y, button);
    MouseDown(x, y, button);
    InputMouseButton(button, false, POINT{x, y});
}

void Wheel(int x, int y, int delta) { InputMouseWheel(delta, POINT{x, y}); }

void KeyDown(UINT vk) { InputKey(vk, true); }
void KeyUp(UINT vk) { InputKey(vk, false); }
void KeyPress(UINT vk) {
    InputKey(vk, true);
    InputKey(vk, false);
}

void Type(const std::u16string& text) {
    for (char16_t ch : text) {
        UINT vk;
        bool shift;
        if (!CharToVk(ch, &vk, &shift)) continue;
        if (shift) InputKey(VK_SHIFT, true);
        KeyPress(vk);
        if (shift) InputKey(VK_SHIFT, false);
    }
}

int DispatchPending() {
    int n = 0;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // Left for the loop that owns it.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
        ++n;
    }
    return n;
}

}  // namespace headless

}  // namespace zuvo::ui
