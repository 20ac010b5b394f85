#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/Text.h"
#include "platform/ui/TrayHost.h"
#include "platform/ui/WindowMessages.h"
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
    void Modify(const TrayIcon& icon, UINT) override {
        Queue([this, icon] {
            auto it = m_icons.find({icon.owner, icon.id});
            if (it == m_icons.end()) return;
            it->second.icon = icon;
            Name(it->second);
            Draw(it->second);
        });
    }
    void Remove(HWND owner, UINT id) override {
        Queue([this, owner, id] {
            auto it = m_icons.find({owner, id});
            if (it == m_icons.end()) return;
            if (it->second.window) XDestroyWindow(m_dpy, it->second.window);
            m_icons.erase(it);
        });
    }
    uint64_t WindowOf(HWND owner, UINT id) {
        std::lock_guard<std::mutex> g(m_windowsLock);
        auto it = m_windows.find({owner, id});
        return it == m_windows.end() ? 0 : it->second;
    }

private:
    struct Icon {
        TrayIcon icon;
        Window window = 0;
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
        a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
        i.window = XCreateWindow(m_dpy, m_root, 0, 0, kIconWindowSize, kIconWindowSize, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixel | CWEventMask, &a);
        {
            std::lock_guard<std::mutex> g(m_windowsLock);
            m_windows[{i.icon.owner, i.icon.id}] = i.window;
        }
        // The embedding protocol's version 0, mapped.
        const long info[2] = {0, 1};
        XChangeProperty(m_dpy, i.window, m_xembedInfo, m_xembedInfo, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
        Name(i);
        const Window tray = XGetSelectionOwner(m_dpy, m_selection);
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

    void Name(Icon& i) {
        if (!i.window) return;
        const std::string tip = zuvo::text::ToUtf8(i.icon.tip);
        XChangeProperty(m_dpy, i.window, m_netName, m_utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(tip.data()), static_cast<int>(tip.size()));
    }

    // The picture centred in the window, composed over the background.
    void Draw(Icon& i) {
        if (!i.window || i.icon.width <= 0) return;
        XWindowAttributes wa;
        if (!XGetWindowAttributes(m_dpy, i.window, &wa)) return;
        const int w = i.icon.width, h = i.icon.height;
        auto* data = static_cast<char*>(std::malloc(static_cast<size_t>(w) * h * 4));
        XImage* image = XCreateImage(m_dpy, wa.visual, static_cast<unsigned>(wa.depth), ZPixmap, 0, data,
                                     static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (!image) {
            std::free(data);
            return;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = i.icon.pixels[static_cast<size_t>(y) * w + x];
                const uint32_t alpha = p >> 24;
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t fg = (p >> shift) & 0xFF, bg = (kBackground >> shift) & 0xFF;
                    out |= ((fg * alpha + bg * (255 - alpha)) / 255) << shift;
                }
                XPutPixel(image, x, y, out);
            }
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
        if (e.type == ClientMessage && e.xclient.window == m_root && e.xclient.message_type == m_manager &&
            static_cast<Atom>(e.xclient.data.l[1]) == m_selection) {
            for (auto& [key, i] : m_icons) Dock(i);
            return;
        }
        Icon* i = ByWindow(e.xany.window);
        if (!i) return;
        const HWND owner = i->icon.owner;
        const UINT id = i->icon.id;
        switch (e.type) {
        case Expose:
        case MapNotify:
        case ConfigureNotify: Draw(*i); break;
        case MotionNotify: zuvo::ui::TrayIconEvent(owner, id, WM_MOUSEMOVE); break;
        case ButtonPress:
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
};

std::mutex g_hostLock;
std::shared_ptr<X11TrayHost> g_host;

}  // namespace

namespace zuvo::ui::x11 {

bool UseTrayHost() {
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

uint64_t TrayIconWindow(HWND owner, UINT id) {
    std::lock_guard<std::mutex> g(g_hostLock);
    return g_host ? g_host->WindowOf(owner, id) : 0;
}

}  // namespace zuvo::ui::x11
