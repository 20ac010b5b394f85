#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/Text.h"
#include "platform/Threads.h"
#include "platform/ui/Backend.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/ShellNotify.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/TrayHost.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/X11.h"
#include "platform/ui/X11Tray.h"

namespace {

using zuvo::ui::TrayIcon;

// The system-tray protocol's opcode for a dock request.
constexpr long kRequestDock = 0;
// The tray protocol's default icon size until the tray sizes the window.
constexpr int kIconWindowSize = 24;
// Two left presses within this time make a double click.
constexpr long kDoubleClickMs = 500;
// The background the icon's transparent parts are composed over.
constexpr uint32_t kBackground = 0xD4D0C8;

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The balloon: a popup window of ours on a thread of its own (so it shows
// and closes whatever the icon's owner is doing), beside the icon or at the
// work area's corner; it closes after 10 seconds or when clicked, and tells
// the icon's owner which. The same thread shows an icon's tip while the
// pointer rests on the icon: the window system's own tooltip, whose tool is
// the balloon's window, fed with the pointer's moves over the icon.
class Balloon {
public:
    static constexpr UINT kShow = WM_APP + 1;
    static constexpr UINT kTip = WM_APP + 2;
    // The tip's widest line before it wraps (a tip's "\n" breaks its line).
    static constexpr int kTipWidth = 400;
    static constexpr UINT_PTR kTimeoutTimer = 1;
    static constexpr UINT kTimeoutMs = 10000;
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 84;

    void Start() {
        std::thread([this] { Run(); }).detach();
        std::unique_lock<std::mutex> g(m_lock);
        m_ready.wait(g, [&] { return m_started; });
    }
    // Shows (or replaces) the balloon of an icon whose window sits at
    // `anchor` on the screen (x < 0: unknown).
    void Show(HWND owner, UINT id, std::u16string title, std::u16string text, POINT anchor) {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_next = {owner, id, std::move(title), std::move(text), anchor};
        }
        PostMessageW(m_window, kShow, 0, 0);
    }
    void Hide(HWND owner, UINT id) {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_next = {owner, id, {}, {}, POINT{-1, -1}};
        }
        PostMessageW(m_window, kShow, 0, 0);
    }
    HWND Handle() const { return m_window; }
    HWND TipHandle() const { return m_tip; }

    // The pointer is over the icon whose tip is `text` (the cursor's place
    // already set), or pressed a button there (`press`).
    void Hover(HWND owner, UINT id, std::u16string text, bool press) {
        Tip(TipEvent{owner, id, std::move(text), press ? TipEvent::Press : TipEvent::Over});
    }
    // The pointer left the icon.
    void Leave(HWND owner, UINT id) { Tip(TipEvent{owner, id, {}, TipEvent::Leave}); }
    // The icon's tip changed: a shown tip follows it.
    void TipText(HWND owner, UINT id, std::u16string text) {
        Tip(TipEvent{owner, id, std::move(text), TipEvent::Text});
    }

private:
    struct TipEvent {
        HWND owner = nullptr;
        UINT id = 0;
        std::u16string text;
        enum What { Over, Press, Leave, Text } what = Over;
    };

    void Tip(TipEvent e) {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_tips.push_back(std::move(e));
        }
        PostMessageW(m_window, kTip, 0, 0);
    }

    // The tooltip sees the moves of the icon under the pointer as moves over
    // its tool, and anything else as moves off it: its own delays, placing
    // and drawing then show the tip as over any window.
    void Relay(UINT msg, bool over) {
        MSG m{over ? m_window : nullptr, msg, 0, 0, 0, POINT{}};
        SendMessageW(m_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }

    void SetTipText(const std::u16string& text) {
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_IDISHWND;
        ti.hwnd = m_window;
        ti.uId = reinterpret_cast<UINT_PTR>(m_window);
        ti.lpszText = const_cast<LPWSTR>(text.c_str());
        SendMessageW(m_tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
        m_tipText = text;
    }

    void ApplyTips() {
        std::deque<TipEvent> events;
        {
            std::lock_guard<std::mutex> g(m_lock);
            events.swap(m_tips);
        }
        for (TipEvent& e : events) {
            const bool same = e.owner == m_tipOwner && e.id == m_tipId;
            switch (e.what) {
            case TipEvent::Over:
                if (!same) {
                    Relay(WM_MOUSEMOVE, false);
                    m_tipOwner = e.owner, m_tipId = e.id;
                }
                if (!same || e.text != m_tipText) SetTipText(e.text);
                Relay(WM_MOUSEMOVE, true);
                break;
            case TipEvent::Press:
                if (same) Relay(WM_LBUTTONDOWN, true);
                break;
            case TipEvent::Leave:
                if (same) {
                    Relay(WM_MOUSEMOVE, false);
                    m_tipOwner = nullptr, m_tipId = 0;
                }
                break;
            case TipEvent::Text:
                if (same && e.text != m_tipText) SetTipText(e.text);
                break;
            }
        }
    }

    struct Shown {
        HWND owner = nullptr;
        UINT id = 0;
        std::u16string title;
        std::u16string text;
        POINT anchor{-1, -1};
    };

    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Balloon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
        switch (msg) {
        case kShow: self->Apply(); return 0;
        case kTip: self->ApplyTips(); return 0;
        case WM_TIMER:
            if (wParam == kTimeoutTimer) self->Close(NIN_BALLOONTIMEOUT);
            return 0;
        case WM_LBUTTONUP: self->Close(NIN_BALLOONUSERCLICK); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            HBRUSH back = CreateSolidBrush(RGB(255, 255, 225));
            FillRect(dc, &r, back);
            DeleteObject(back);
            FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            SetBkMode(dc, TRANSPARENT);
            HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            InflateRect(&r, -8, -6);
            if (!self->m_shown.title.empty()) {
                RECT t = r;
                DrawTextW(dc, self->m_shown.title.c_str(), -1, &t, DT_SINGLELINE | DT_END_ELLIPSIS);
                r.top += 18;
            }
            DrawTextW(dc, self->m_shown.text.c_str(), -1, &r, DT_WORDBREAK | DT_END_ELLIPSIS);
            SelectObject(dc, old);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
    }

    void Apply() {
        Shown next;
        {
            std::lock_guard<std::mutex> g(m_lock);
            next = m_next;
        }
        if (next.text.empty()) {
            if (m_shown.owner == next.owner && m_shown.id == next.id) Close(0);
            return;
        }
        m_shown = next;
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // Beside the icon, inside the work area; without one, the work area's corner.
        int x = work.right - kWidth - 4, y = work.bottom - kHeight - 4;
        if (next.anchor.x >= 0) {
            x = std::clamp<int>(next.anchor.x - kWidth / 2, work.left, work.right - kWidth);
            y = next.anchor.y - kHeight - 4 >= work.top ? next.anchor.y - kHeight - 4 : next.anchor.y + 28;
            y = std::clamp<int>(y, work.top, work.bottom - kHeight);
        }
        SetWindowPos(m_window, HWND_TOPMOST, x, y, kWidth, kHeight, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        InvalidateRect(m_window, nullptr, TRUE);
        SetTimer(m_window, kTimeoutTimer, kTimeoutMs, nullptr);
    }

    // Hides the balloon and tells its icon's owner why (0: nobody).
    void Close(UINT why) {
        KillTimer(m_window, kTimeoutTimer);
        ShowWindow(m_window, SW_HIDE);
        const HWND owner = m_shown.owner;
        const UINT id = m_shown.id;
        m_shown = {};
        if (owner && why) zuvo::ui::TrayIconEvent(owner, id, why);
    }

    void Run() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"ZuvoTrayBalloon";
        RegisterClassW(&wc);
        m_window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, u"ZuvoTrayBalloon", u"",
                                   WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        zuvo::ui::RegisterStandardControls();
        m_tip = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", u"", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                                0, 0, nullptr, nullptr, nullptr, nullptr);
        SendMessageW(m_tip, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_IDISHWND;
        ti.hwnd = m_window;
        ti.uId = reinterpret_cast<UINT_PTR>(m_window);
        ti.lpszText = const_cast<LPWSTR>(u"");
        SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_started = true;
        }
        m_ready.notify_all();
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    }

    std::mutex m_lock;
    std::condition_variable m_ready;
    bool m_started = false;
    HWND m_window = nullptr;
    HWND m_tip = nullptr;
    Shown m_next;                 // under m_lock
    std::deque<TipEvent> m_tips;  // under m_lock
    HWND m_tipOwner = nullptr;    // the icon under the pointer (the balloon thread's own)
    UINT m_tipId = 0;
    std::u16string m_tipText;  // the tool's text
    Shown m_shown;             // the balloon thread's own
};

class X11TrayHost : public zuvo::ui::TrayHost {
public:
    bool Start() {
        m_dpy = XOpenDisplay(nullptr);
        if (!m_dpy) return false;
        if (::pipe(m_wake) != 0) {
            XCloseDisplay(m_dpy);
            m_dpy = nullptr;
            return false;
        }
        const int screen = DefaultScreen(m_dpy);
        m_root = RootWindow(m_dpy, screen);
        m_selection = XInternAtom(m_dpy, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
        m_opcode = XInternAtom(m_dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
        m_manager = XInternAtom(m_dpy, "MANAGER", False);
        m_xembedInfo = XInternAtom(m_dpy, "_XEMBED_INFO", False);
        m_netName = XInternAtom(m_dpy, "_NET_WM_NAME", False);
        m_utf8 = XInternAtom(m_dpy, "UTF8_STRING", False);
        // A new tray announces itself to the root window's structure listeners.
        XSelectInput(m_dpy, m_root, StructureNotifyMask);
        XFlush(m_dpy);
        m_balloon.Start();
        std::thread([this] { Loop(); }).detach();
        return true;
    }

    bool Add(const TrayIcon& icon) override {
        Queue([this, icon] {
            Icon& i = m_icons[{icon.owner, icon.id}];
            i.icon = icon;
            Dock(i);
        });
        return true;
    }
    void Modify(const TrayIcon& icon, UINT changed) override {
        Queue([this, icon, changed] {
            auto it = m_icons.find({icon.owner, icon.id});
            if (it == m_icons.end()) return;
            it->second.icon = icon;
            Name(it->second);
            Draw(it->second);
            if (changed & NIF_TIP) m_balloon.TipText(icon.owner, icon.id, icon.tip);
            if (changed & NIF_INFO) {
                if (icon.balloonText.empty()) m_balloon.Hide(icon.owner, icon.id);
                else m_balloon.Show(icon.owner, icon.id, icon.balloonTitle, icon.balloonText, Anchor(it->second));
            }
        });
    }
    void Remove(HWND owner, UINT id) override {
        m_balloon.Hide(owner, id);
        m_balloon.Leave(owner, id);
        Queue([this, owner, id] {
            auto it = m_icons.find({owner, id});
            if (it == m_icons.end()) return;
            if (it->second.window) XDestroyWindow(m_dpy, it->second.window);
            m_icons.erase(it);
        });
    }
    HWND BalloonWindow() const { return m_balloon.Handle(); }
    HWND TipWindow() const { return m_balloon.TipHandle(); }
    uint64_t WindowOf(HWND owner, UINT id) {
        std::lock_guard<std::mutex> g(m_windowsLock);
        auto it = m_windows.find({owner, id});
        return it == m_windows.end() ? 0 : it->second;
    }

private:
    struct Icon {
        TrayIcon icon;
        Window window = 0;
        Window dockedWith = 0;  // the tray asked to dock it
        long lastLeftPress = -kDoubleClickMs * 2;
    };
    using Key = std::pair<HWND, UINT>;

    void Queue(std::function<void()> work) {
        {
            std::lock_guard<std::mutex> g(m_queueLock);
            m_queue.push_back(std::move(work));
        }
        const char b = 1;
        (void)!::write(m_wake[1], &b, 1);
    }

    static long NowMs() {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

    // A fresh window for the icon, handed to the tray that owns the
    // selection now (none: it waits for the next tray's announcement).
    void Dock(Icon& i) {
        if (i.window) XDestroyWindow(m_dpy, i.window);
        XSetWindowAttributes a{};
        a.background_pixel = kBackground;
        a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                       LeaveWindowMask | StructureNotifyMask;
        i.window = XCreateWindow(m_dpy, m_root, 0, 0, kIconWindowSize, kIconWindowSize, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixel | CWEventMask, &a);
        {
            std::lock_guard<std::mutex> g(m_windowsLock);
            m_windows[{i.icon.owner, i.icon.id}] = i.window;
        }
        // The size the tray should give the icon: a tray that sizes its
        // embedded windows by their hints (as trayer does) otherwise gives
        // them none at all.
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PMinSize | PBaseSize | PSize;
        hints->min_width = hints->min_height = kIconWindowSize;
        hints->base_width = hints->base_height = kIconWindowSize;
        hints->width = hints->height = kIconWindowSize;
        XSetWMNormalHints(m_dpy, i.window, hints);
        XFree(hints);
        // The embedding protocol's version 0, mapped.
        const long info[2] = {0, 1};
        XChangeProperty(m_dpy, i.window, m_xembedInfo, m_xembedInfo, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
        Name(i);
        const Window tray = XGetSelectionOwner(m_dpy, m_selection);
        i.dockedWith = tray;
        if (tray != None) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = tray;
            e.xclient.message_type = m_opcode;
            e.xclient.format = 32;
            e.xclient.data.l[0] = CurrentTime;
            e.xclient.data.l[1] = kRequestDock;
            e.xclient.data.l[2] = static_cast<long>(i.window);
            XSendEvent(m_dpy, tray, False, NoEventMask, &e);
        }
        XFlush(m_dpy);
    }

    // The icon window's centre on the screen, when it is shown in a tray.
    POINT Anchor(Icon& i) {
        XWindowAttributes wa;
        int x = 0, y = 0;
        Window child;
        if (!i.window || !XGetWindowAttributes(m_dpy, i.window, &wa) || wa.map_state != IsViewable ||
            !XTranslateCoordinates(m_dpy, i.window, m_root, wa.width / 2, wa.height / 2, &x, &y, &child))
            return POINT{-1, -1};
        return POINT{x, y};
    }

    void Name(Icon& i) {
        if (!i.window) return;
        const std::string tip = zuvo::text::ToUtf8(i.icon.tip);
        XChangeProperty(m_dpy, i.window, m_netName, m_utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(tip.data()), static_cast<int>(tip.size()));
    }

    // The picture scaled to the window's size (keeping its proportions,
    // nearest pixel) and centred, composed over the background.
    void Draw(Icon& i) {
        if (!i.window || i.icon.width <= 0 || i.icon.height <= 0) return;
        XWindowAttributes wa;
        if (!XGetWindowAttributes(m_dpy, i.window, &wa) || wa.width <= 0 || wa.height <= 0) return;
        const int sw = i.icon.width, sh = i.icon.height;
        const double scale = std::min(static_cast<double>(wa.width) / sw, static_cast<double>(wa.height) / sh);
        const int w = std::max(1, static_cast<int>(sw * scale)), h = std::max(1, static_cast<int>(sh * scale));
        auto* data = static_cast<char*>(std::malloc(static_cast<size_t>(w) * h * 4));
        XImage* image = XCreateImage(m_dpy, wa.visual, static_cast<unsigned>(wa.depth), ZPixmap, 0, data,
                                     static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (!image) {
            std::free(data);
            return;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int sx = std::min(sw - 1, static_cast<int>((x + 0.5) / scale));
                const int sy = std::min(sh - 1, static_cast<int>((y + 0.5) / scale));
                const uint32_t p = i.icon.pixels[static_cast<size_t>(sy) * sw + sx];
                const uint32_t alpha = p >> 24;
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t fg = (p >> shift) & 0xFF, bg = (kBackground >> shift) & 0xFF;
                    out |= ((fg * alpha + bg * (255 - alpha)) / 255) << shift;
                }
                XPutPixel(image, x, y, out);
            }
        XClearWindow(m_dpy, i.window);
        XPutImage(m_dpy, i.window, DefaultGC(m_dpy, DefaultScreen(m_dpy)), image, 0, 0, (wa.width - w) / 2,
                  (wa.height - h) / 2, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XDestroyImage(image);
        XFlush(m_dpy);
    }

    Icon* ByWindow(Window w) {
        for (auto& [key, i] : m_icons)
            if (i.window == w) return &i;
        return nullptr;
    }

    void Event(XEvent& e) {
        // A tray announcing itself: icons not docked with it yet are docked
        // again (its announcement may come after our first request to it).
        if (e.type == ClientMessage && e.xclient.window == m_root && e.xclient.message_type == m_manager &&
            static_cast<Atom>(e.xclient.data.l[1]) == m_selection) {
            const Window tray = static_cast<Window>(e.xclient.data.l[2]);
            for (auto& [key, i] : m_icons)
                if (i.dockedWith != tray) Dock(i);
            return;
        }
        Icon* i = ByWindow(e.xany.window);
        if (!i) return;
        // Clicks and moves another client sent (XSendEvent) are not the user's.
        if (e.xany.send_event && (e.type == ButtonPress || e.type == ButtonRelease || e.type == MotionNotify ||
                                  e.type == EnterNotify || e.type == LeaveNotify))
            return;
        const HWND owner = i->icon.owner;
        const UINT id = i->icon.id;
        // The owner asks GetCursorPos where the click was (its menu opens there).
        if (e.type == MotionNotify) zuvo::ui::InputCursorAt(POINT{e.xmotion.x_root, e.xmotion.y_root});
        if (e.type == ButtonPress || e.type == ButtonRelease)
            zuvo::ui::InputCursorAt(POINT{e.xbutton.x_root, e.xbutton.y_root});
        switch (e.type) {
        case Expose:
        case MapNotify:
        case ConfigureNotify: Draw(*i); break;
        case EnterNotify:
            if (e.xcrossing.mode != NotifyNormal) break;  // a grab's end is no new hover
            zuvo::ui::InputCursorAt(POINT{e.xcrossing.x_root, e.xcrossing.y_root});
            m_balloon.Hover(owner, id, i->icon.tip, false);
            break;
        case LeaveNotify: m_balloon.Leave(owner, id); break;
        case MotionNotify:
            m_balloon.Hover(owner, id, i->icon.tip, false);
            zuvo::ui::TrayIconEvent(owner, id, WM_MOUSEMOVE);
            break;
        case ButtonPress:
            m_balloon.Hover(owner, id, i->icon.tip, true);
            if (e.xbutton.button == Button1) {
                const long now = NowMs();
                const bool twice = now - i->lastLeftPress < kDoubleClickMs;
                i->lastLeftPress = twice ? -kDoubleClickMs * 2 : now;
                zuvo::ui::TrayIconEvent(owner, id, twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
            } else if (e.xbutton.button == Button3) {
                zuvo::ui::TrayIconEvent(owner, id, WM_RBUTTONDOWN);
            }
            break;
        case ButtonRelease:
            if (e.xbutton.button == Button1) zuvo::ui::TrayIconEvent(owner, id, WM_LBUTTONUP);
            if (e.xbutton.button == Button3) zuvo::ui::TrayIconEvent(owner, id, WM_RBUTTONUP);
            break;
        default: break;
        }
    }

    void Loop() {
        XSetErrorHandler(IgnoreXErrors);  // a tray that went away leaves stale windows behind
        for (;;) {
            pollfd fds[2] = {{ConnectionNumber(m_dpy), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (!XPending(m_dpy)) ::poll(fds, 2, -1);
            if (fds[1].revents & POLLIN) {
                char buf[64];
                (void)!::read(m_wake[0], buf, sizeof buf);
            }
            std::deque<std::function<void()>> work;
            {
                std::lock_guard<std::mutex> g(m_queueLock);
                work.swap(m_queue);
            }
            for (auto& w : work) w();
            while (XPending(m_dpy)) {
                XEvent e;
                XNextEvent(m_dpy, &e);
                Event(e);
            }
        }
    }

    Display* m_dpy = nullptr;
    Window m_root = 0;
    Atom m_selection = 0, m_opcode = 0, m_manager = 0, m_xembedInfo = 0, m_netName = 0, m_utf8 = 0;
    int m_wake[2] = {-1, -1};
    std::mutex m_queueLock;
    std::deque<std::function<void()>> m_queue;
    std::map<Key, Icon> m_icons;  // the tray thread's own
    std::mutex m_windowsLock;
    std::map<Key, uint64_t> m_windows;
    Balloon m_balloon;
};

std::mutex g_hostLock;
// Never destroyed: the host's two threads run until the process ends, and a
// program that removes its icon as it ends (a static's destructor) queues
// work for them while the process's static objects are going away.
std::shared_ptr<X11TrayHost>& g_host = *new std::shared_ptr<X11TrayHost>;

}  // namespace

namespace zuvo::ui::x11 {

bool UseTrayHost() {
    // The balloon is a window of ours: shown on the same display.
    SelectBackend();
    std::lock_guard<std::mutex> g(g_hostLock);
    if (!g_host) {
        XInitThreads();
        auto host = std::make_shared<X11TrayHost>();
        if (!host->Start()) return false;
        g_host = host;
    }
    zuvo::ui::SetTrayHost(g_host);
    return true;
}

HWND TrayBalloonWindow() {
    std::lock_guard<std::mutex> g(g_hostLock);
    return g_host ? g_host->BalloonWindow() : nullptr;
}

HWND TrayTipWindow() {
    std::lock_guard<std::mutex> g(g_hostLock);
    return g_host ? g_host->TipWindow() : nullptr;
}

uint64_t TrayIconWindow(HWND owner, UINT id) {
    std::lock_guard<std::mutex> g(g_hostLock);
    return g_host ? g_host->WindowOf(owner, id) : 0;
}

}  // namespace zuvo::ui::x11
