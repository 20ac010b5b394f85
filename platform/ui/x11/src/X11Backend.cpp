// The X11 display backend. A display thread owns the one connection: it
// reads the server's events and feeds them to the window system through the
// input seam, and it carries out the requests other threads queue (map,
// move, restack, properties, pixels). No window thread ever waits for it
// except a clipboard read, and it never waits for a window thread.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/scrnsaver.h>
#include <cairo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/Text.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Input.h"
#include "platform/ui/User.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/X11.h"

namespace zuvo::ui::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// The virtual key of a key that types text no other virtual key stands
// for; its text comes as WM_CHAR.
constexpr UINT VK_PACKET = 0xE7;

// Window sizes X carries in 16-bit fields.
constexpr int kMaxSize = 32767;
// The clipboard moves no more than this in one piece.
constexpr size_t kClipboardLimit = 16u << 20;
// At most this many pixel pushes per window and second.
constexpr auto kPushGap = std::chrono::microseconds(1000000 / 60);
// How long a clipboard read waits for the program that owns the clipboard.
constexpr auto kClipboardWait = std::chrono::seconds(2);
// How long a request to activate a window may take before focus changes from
// the window manager are believed again.
constexpr auto kActivationWait = std::chrono::milliseconds(1000);
// How long the start waits for the window manager to catch up with the
// server's past, and how often it asks again.
constexpr auto kWindowManagerWait = std::chrono::seconds(2);
constexpr auto kWindowManagerAskAgain = std::chrono::milliseconds(50);

constexpr unsigned kCfText = 1;
constexpr unsigned kCfUnicodeText = 13;

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// The atoms the backend uses, interned once.
struct Atoms {
    Atom wmProtocols, wmDelete, wmState, wmChangeState, netWmPing;
    Atom motifHints;
    Atom netWmName, utf8, netWmPid, netWmUserTime;
    Atom netWmType, typeNormal, typeUtility, typePopupMenu, typeTooltip;
    Atom netWmState, stateAbove, stateSkipTaskbar, stateMaxVert, stateMaxHorz, stateAttention;
    Atom netActive, netWorkArea, netOpacity;
    Atom clipboard, targets, text, zuvoSelection;
    Atom xembed;
};

// Another program's window laid over a child window's client area (a page
// of the web host): where, relative to the top-level window.
struct ForeignChild {
    Window xid = 0;
    HWND root = nullptr;
    Window parent = 0;  // the X window it lies in now (0: not laid yet)
    int x = 0, y = 0, w = 1, h = 1;
    bool visible = false;
};

struct XWin {
    HWND hwnd = nullptr;
    Window xid = 0;
    bool overrideRedirect = false;
    bool mapped = false;
    bool iconic = false;
    bool inputHint = true;
    XIC ic = nullptr;                // the input method's context for the window's keys
    int x = 0, y = 0, w = 0, h = 0;  // as last requested
    // The size the window system holds, which may exceed what the server
    // takes (kMaxSize): a move from outside that keeps the server's size
    // keeps this one.
    int wantW = 0, wantH = 0;
    std::deque<std::array<int, 4>> requested;
    std::string title;
    DWORD exStyle = 0;
    DWORD style = 0;
    HWND owner = nullptr;
    Window transientFor = 0;  // the owner's X window as WM_TRANSIENT_FOR names it
    int alpha = -1;           // the opacity the server has (-1: not set yet)
    int ownAlpha = 255;       // the window's layered alpha
    bool attention = false;
    // Pixels: a cairo surface over the shared-memory image when the server
    // shares memory with us, else over our own buffer.
    cairo_surface_t* surface = nullptr;
    XImage* shmImage = nullptr;
    XShmSegmentInfo shm{};
    // What changed since the last push: rectangles in window coordinates,
    // or the whole window.
    bool dirty = false;
    bool dirtyAll = false;
    std::vector<cairo_rectangle_int_t> damage;
    // Where the window's descendants lay at the last push: when they moved,
    // appeared or went, the whole window goes out again.
    std::vector<int64_t> layout;
    Clock::time_point lastPush{};
};

class X11Backend;
X11Backend* g_instance = nullptr;
std::atomic<bool> g_ioError{false};

int OnIoError(Display*) {
    g_ioError = true;
    return 0;
}

void OnIoErrorExit(Display*, void*) { g_ioError = true; }

std::atomic<bool> g_requestFailed{false};

int OnError(Display*, XErrorEvent*) {
    // A request about a window the server already dropped (a race with the
    // window manager or with our own destroy): nothing to do.
    g_requestFailed = true;
    return 0;
}

// The events that carry the user's keyboard and pointer.
bool IsUserInput(int type) {
    return type == KeyPress || type == KeyRelease || type == ButtonPress || type == ButtonRelease ||
           type == MotionNotify;
}

UINT KeysymToVk(KeySym ks) {
    if (ks >= XK_a && ks <= XK_z) return static_cast<UINT>('A' + (ks - XK_a));
    if (ks >= XK_A && ks <= XK_Z) return static_cast<UINT>('A' + (ks - XK_A));
    if (ks >= XK_0 && ks <= XK_9) return static_cast<UINT>('0' + (ks - XK_0));
    if (ks >= XK_F1 && ks <= XK_F12) return static_cast<UINT>(VK_F1 + (ks - XK_F1));
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return static_cast<UINT>(0x60 + (ks - XK_KP_0));  // numeric pad digits
    struct Pair {
        KeySym ks;
        UINT vk;
    };
    static constexpr Pair kKeys[] = {
        {XK_Return, VK_RETURN},
        {XK_KP_Enter, VK_RETURN},
        {XK_Tab, VK_TAB},
        {XK_ISO_Left_Tab, VK_TAB},
        {XK_Escape, VK_ESCAPE},
        {XK_BackSpace, VK_BACK},
        {XK_space, VK_SPACE},
        {XK_Delete, VK_DELETE},
        {XK_Insert, VK_INSERT},
        {XK_Home, VK_HOME},
        {XK_End, VK_END},
        {XK_Prior, VK_PRIOR},
        {XK_Next, VK_NEXT},
        {XK_Left, VK_LEFT},
        {XK_Up, VK_UP},
        {XK_Right, VK_RIGHT},
        {XK_Down, VK_DOWN},
        {XK_Shift_L, VK_SHIFT},
        {XK_Shift_R, VK_SHIFT},
        {XK_Control_L, VK_CONTROL},
        {XK_Control_R, VK_CONTROL},
        {XK_Alt_L, VK_MENU},
        {XK_Alt_R, VK_MENU},
        {XK_Meta_L, VK_MENU},
        {XK_Caps_Lock, VK_CAPITAL},
        {XK_Pause, VK_PAUSE},
        {XK_Menu, VK_APPS},
        // Punctuation keys by their unshifted symbol (the US layout's keys).
        {XK_semicolon, 0xBA},
        {XK_equal, 0xBB},
        {XK_comma, 0xBC},
        {XK_minus, 0xBD},
        {XK_period, 0xBE},
        {XK_slash, 0xBF},
        {XK_grave, 0xC0},
        {XK_bracketleft, 0xDB},
        {XK_backslash, 0xDC},
        {XK_bracketright, 0xDD},
        {XK_apostrophe, 0xDE},
    };
    for (const Pair& p : kKeys)
        if (p.ks == ks) return p.vk;
    return 0;
}

unsigned FontCursorFor(HCURSOR cursor) {
    switch (reinterpret_cast<uintptr_t>(cursor)) {
    case 32513: return XC_xterm;
    case 32514: return XC_watch;
    case 32515: return XC_crosshair;
    case 32516: return XC_center_ptr;
    case 32642: return XC_bottom_right_corner;
    case 32643: return XC_bottom_left_corner;
    case 32644: return XC_sb_h_double_arrow;
    case 32645: return XC_sb_v_double_arrow;
    case 32646: return XC_fleur;
    case 32648: return XC_X_cursor;
    case 32649: return XC_hand2;
    case 32650: return XC_watch;
    default: return XC_left_ptr;
    }
}

std::string Utf16LeToUtf8(const std::vector<uint8_t>& bytes) {
    std::u16string wide;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (c == 0) break;
        wide.push_back(c);
    }
    return zuvo::text::ToUtf8(wide);
}

std::vector<uint8_t> Utf8ToUtf16Le(const std::string& utf8) {
    std::u16string wide = zuvo::text::FromUtf8(utf8);
    std::vector<uint8_t> out;
    out.reserve(wide.size() * 2 + 2);
    for (char16_t c : wide) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

class X11Backend : public Backend {
public:
    bool Open() {
        XSetIOErrorHandler(OnIoError);
        m_dpy = XOpenDisplay(nullptr);
        if (!m_dpy) return false;
        XSetIOErrorExitHandler(m_dpy, OnIoErrorExit, nullptr);
        XSetErrorHandler(OnError);
        m_screenNo = DefaultScreen(m_dpy);
        m_root = RootWindow(m_dpy, m_screenNo);
        m_visual = DefaultVisual(m_dpy, m_screenNo);
        m_depth = DefaultDepth(m_dpy, m_screenNo);
        if ((m_depth != 24 && m_depth != 32) || m_visual->red_mask != 0xFF0000 || m_visual->blue_mask != 0xFF) {
            XCloseDisplay(m_dpy);
            m_dpy = nullptr;
            std::fprintf(stderr, "zuvo: the X display's visual is not 24-bit true colour; using no display\n");
            return false;
        }
        InternAtoms();
        m_hasShm = XShmQueryExtension(m_dpy) == True;
        XSelectInput(m_dpy, m_root, PropertyChangeMask | StructureNotifyMask);
        int ssError = 0;
        if (XScreenSaverQueryExtension(m_dpy, &m_ssEvent, &ssError)) {
            m_hasSaver = true;
            XScreenSaverSelectInput(m_dpy, m_root, ScreenSaverNotifyMask);
            if (XScreenSaverInfo* info = XScreenSaverAllocInfo()) {
                if (XScreenSaverQueryInfo(m_dpy, m_root, info)) m_saver = info->state == ScreenSaverOn;
                XFree(info);
            }
        }
        ReadScreen();
        m_clipWin = XCreateSimpleWindow(m_dpy, m_root, -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(m_dpy, m_clipWin, PropertyChangeMask);
        CatchUpWithWindowManager();
        m_gc = XCreateGC(m_dpy, m_root, 0, nullptr);
        OpenInputMethod();
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        XFlush(m_dpy);
        m_thread = std::thread([this] { Loop(); });
        m_thread.detach();
        return true;
    }

    bool Alive() const { return !m_dead.load(); }

    // ---- Backend -----------------------------------------------------------

    RECT Screen() override {
        std::lock_guard<std::mutex> g(m_lock);
        return m_screen;
    }
    RECT WorkArea() override {
        std::lock_guard<std::mutex> g(m_lock);
        return m_work;
    }
    bool ScreenSaverRunning() override { return m_saver.load(); }

    void WindowCreated(HWND hwnd) override { WindowChanged(hwnd); }
    void WindowDestroyed(HWND hwnd) override {
        Post([this, hwnd] { Destroy(hwnd); });
    }
    void WindowChanged(HWND hwnd) override {
        TopLevelState state = ReadTopLevel(hwnd);
        Post([this, hwnd, state = std::move(state)] { Apply(hwnd, state); });
    }
    void WindowInvalidated(HWND) override {}
    void WindowDrawn(HWND hwnd) override {
        Post([this, hwnd] { MarkAllDirty(hwnd); });
    }
    void WindowAreaDrawn(HWND hwnd, const RECT& area) override {
        Post([this, hwnd, area] { MarkDirty(hwnd, area); });
    }
    void ForeignChildPlaced(HWND child, uint64_t foreign) override {
        ForeignChild f;
        f.xid = static_cast<Window>(foreign);
        f.root = GetAncestor(child, GA_ROOT);
        RECT rootRect{}, client{};
        POINT at{0, 0};
        const bool placed = f.root && GetWindowRect(f.root, &rootRect) && GetClientRect(child, &client) &&
                            ClientToScreen(child, &at);
        if (placed) {
            f.x = Clamp(at.x - rootRect.left, -kMaxSize, kMaxSize);
            f.y = Clamp(at.y - rootRect.top, -kMaxSize, kMaxSize);
            f.w = Clamp(client.right, 1, kMaxSize);
            f.h = Clamp(client.bottom, 1, kMaxSize);
        }
        f.visible = placed && IsWindowVisible(child) && client.right > 0 && client.bottom > 0;
        Post([this, child, f] { PlaceForeign(child, f); });
    }
    void CursorChanged(HCURSOR cursor) override {
        Post([this, cursor] { SetFontCursorFor(cursor); });
    }
    bool Shows() override { return true; }
    bool PlacesForeignChildren() override { return true; }
    void WindowFade(HWND hwnd, int alpha) override {
        Post([this, hwnd, alpha] {
            if (alpha < 0) m_fades.erase(hwnd);
            else m_fades[hwnd] = std::min(alpha, 255);
            auto it = m_windows.find(hwnd);
            if (it != m_windows.end()) ApplyOpacity(it->second);
        });
    }
    void WindowFlash(HWND hwnd, bool on) override {
        Post([this, hwnd, on] {
            auto it = m_windows.find(hwnd);
            if (it == m_windows.end()) return;
            it->second.attention = on;
            SetNetState(it->second, m_atoms.stateAttention, on);
        });
    }

    bool PutClipboard(unsigned format, const std::vector<uint8_t>& bytes) override {
        if (bytes.size() > kClipboardLimit) return false;
        auto owned = Call<bool>([this, format, bytes] {
            // Format 0 without bytes empties the clipboard (EmptyClipboard);
            // each other put replaces its own format. Another program's put
            // takes the selection, and its clear drops all of ours.
            if (format == 0 && bytes.empty()) m_clip.clear();
            else m_clip[format] = bytes;
            XSetSelectionOwner(m_dpy, m_atoms.clipboard, m_clipWin, CurrentTime);
            const bool mine = XGetSelectionOwner(m_dpy, m_atoms.clipboard) == m_clipWin;
            if (!mine) m_clip.clear();
            return mine;
        });
        return owned.value_or(false);
    }

    std::optional<std::vector<uint8_t>> GetClipboard(unsigned format) override {
        struct Wait {
            std::mutex lock;
            std::condition_variable cv;
            bool done = false;
            std::optional<std::vector<uint8_t>> result;
        };
        auto wait = std::make_shared<Wait>();
        Post([this, format, wait] {
            auto finish = [wait](std::optional<std::vector<uint8_t>> r) {
                std::lock_guard<std::mutex> g(wait->lock);
                wait->result = std::move(r);
                wait->done = true;
                wait->cv.notify_all();
            };
            if (XGetSelectionOwner(m_dpy, m_atoms.clipboard) == m_clipWin) {
                auto it = m_clip.find(format);
                if (it != m_clip.end()) return finish(it->second);
                if (format == kCfUnicodeText && m_clip.count(kCfText)) {
                    const auto& t = m_clip[kCfText];
                    std::string latin(t.begin(), std::find(t.begin(), t.end(), 0));
                    return finish(Utf8ToUtf16Le(zuvo::text::ToUtf8(zuvo::text::Widen(latin))));
                }
                return finish(std::nullopt);
            }
            Atom target = format == kCfUnicodeText ? m_atoms.utf8 : format == kCfText ? XA_STRING : FormatAtom(format);
            XDeleteProperty(m_dpy, m_clipWin, m_atoms.zuvoSelection);
            XConvertSelection(m_dpy, m_atoms.clipboard, target, m_atoms.zuvoSelection, m_clipWin, CurrentTime);
            m_clipReads.push_back(ClipRead{format, target, Clock::now() + kClipboardWait, finish});
        });
        std::unique_lock<std::mutex> l(wait->lock);
        wait->cv.wait_for(l, kClipboardWait + std::chrono::milliseconds(500), [&] { return wait->done; });
        return wait->done ? wait->result : std::nullopt;
    }

    // ---- Requests from other threads ---------------------------------------

    void Post(std::function<void()> fn) {
        if (m_dead) return;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_requests.push_back(std::move(fn));
        }
        uint64_t one = 1;
        ssize_t n = write(m_wake, &one, sizeof one);
        (void)n;
    }

    // Runs `fn` on the display thread and waits for its answer (nothing
    // after `timeoutMs`: the request then runs later on its own, owning all
    // it needs).
    template <class T>
    std::optional<T> Call(std::function<T()> fn, unsigned timeoutMs = 5000) {
        struct Answer {
            std::mutex lock;
            std::condition_variable cv;
            std::optional<T> value;
        };
        if (m_dead) return std::nullopt;
        auto answer = std::make_shared<Answer>();
        Post([answer, fn = std::move(fn)] {
            T v = fn();
            std::lock_guard<std::mutex> g(answer->lock);
            answer->value = std::move(v);
            answer->cv.notify_all();
        });
        std::unique_lock<std::mutex> l(answer->lock);
        answer->cv.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return answer->value.has_value(); });
        return answer->value;
    }

    uint64_t XWindowOf(HWND hwnd) {
        return Call<uint64_t>([this, hwnd] {
                   auto it = m_windows.find(hwnd);
                   return it == m_windows.end() ? uint64_t{0} : static_cast<uint64_t>(it->second.xid);
               })
            .value_or(0);
    }

    uint64_t WakeUps() const { return m_wakeUps.load(std::memory_order_relaxed); }

    bool PushNow(HWND hwnd) {
        return Call<bool>([this, hwnd] {
                   auto it = m_windows.find(hwnd);
                   if (it == m_windows.end() || !it->second.mapped) return false;
                   it->second.dirtyAll = true;
                   Push(it->second, Clock::now());
                   if (!it->second.shmImage) XSync(m_dpy, False);  // a shared-memory put has waited already
                   return true;
               })
            .value_or(false);
    }

    bool SyncAll(unsigned timeoutMs) {
        return Call<bool>(
                   [this] {
                       // What the server said so far is taken in, and what
                       // was drawn goes out now, not at the next push.
                       XSync(m_dpy, False);
                       while (!g_ioError && XPending(m_dpy)) {
                           XEvent e;
                           XNextEvent(m_dpy, &e);
                           Handle(e);
                       }
                       const auto now = Clock::now();
                       for (auto& [h, w] : m_windows)
                           if (w.dirty && w.mapped && !w.iconic) Push(w, now);
                       XSync(m_dpy, False);
                       return true;
                   },
                   timeoutMs)
            .value_or(false);
    }

private:
    struct ClipRead {
        unsigned format;
        Atom target;
        Clock::time_point deadline;
        std::function<void(std::optional<std::vector<uint8_t>>)> finish;
    };

    void InternAtoms() {
        auto a = [this](const char* name) { return XInternAtom(m_dpy, name, False); };
        m_atoms.wmProtocols = a("WM_PROTOCOLS");
        m_atoms.wmDelete = a("WM_DELETE_WINDOW");
        m_atoms.wmState = a("WM_STATE");
        m_atoms.wmChangeState = a("WM_CHANGE_STATE");
        m_atoms.netWmPing = a("_NET_WM_PING");
        m_atoms.motifHints = a("_MOTIF_WM_HINTS");
        m_atoms.netWmName = a("_NET_WM_NAME");
        m_atoms.utf8 = a("UTF8_STRING");
        m_atoms.netWmPid = a("_NET_WM_PID");
        m_atoms.netWmUserTime = a("_NET_WM_USER_TIME");
        m_atoms.netWmType = a("_NET_WM_WINDOW_TYPE");
        m_atoms.typeNormal = a("_NET_WM_WINDOW_TYPE_NORMAL");
        m_atoms.typeUtility = a("_NET_WM_WINDOW_TYPE_UTILITY");
        m_atoms.typePopupMenu = a("_NET_WM_WINDOW_TYPE_POPUP_MENU");
        m_atoms.typeTooltip = a("_NET_WM_WINDOW_TYPE_TOOLTIP");
        m_atoms.netWmState = a("_NET_WM_STATE");
        m_atoms.stateAbove = a("_NET_WM_STATE_ABOVE");
        m_atoms.stateSkipTaskbar = a("_NET_WM_STATE_SKIP_TASKBAR");
        m_atoms.stateMaxVert = a("_NET_WM_STATE_MAXIMIZED_VERT");
        m_atoms.stateMaxHorz = a("_NET_WM_STATE_MAXIMIZED_HORZ");
        m_atoms.stateAttention = a("_NET_WM_STATE_DEMANDS_ATTENTION");
        m_atoms.netActive = a("_NET_ACTIVE_WINDOW");
        m_atoms.netWorkArea = a("_NET_WORKAREA");
        m_atoms.netOpacity = a("_NET_WM_WINDOW_OPACITY");
        m_atoms.clipboard = a("CLIPBOARD");
        m_atoms.targets = a("TARGETS");
        m_atoms.text = a("TEXT");
        m_atoms.zuvoSelection = a("ZUVO_SELECTION");
        m_atoms.xembed = a("_XEMBED");
    }

    // The server gives the window numbers of a program that has just ended
    // to the next program that connects, while the window manager may still
    // be working through that program's end: its late restore of a dead
    // window's place and size would land on our window of the same number
    // (a popup shown at the dead one's place, in its size). A configure of
    // an unmapped window of ours goes to the window manager, which carries it
    // out after everything it was given before; once one has come back,
    // nothing older can reach the windows made after. Without a window
    // manager it comes back at once. A manager that has just started may
    // leave it waiting until its next event comes: it is asked again, each
    // time for another size, until one comes back or the limit passes.
    void CatchUpWithWindowManager() {
        constexpr int kX = -10, kY = -10;
        XSelectInput(m_dpy, m_clipWin, PropertyChangeMask | StructureNotifyMask);
        const auto end = Clock::now() + kWindowManagerWait;
        int asked = 0;
        for (auto next = Clock::now();;) {
            if (Clock::now() >= next) {
                ++asked;
                XMoveResizeWindow(m_dpy, m_clipWin, kX, kY, static_cast<unsigned>(1 + asked),
                                  static_cast<unsigned>(1 + asked));
                XFlush(m_dpy);
                next = Clock::now() + kWindowManagerAskAgain;
            }
            XEvent e;
            bool back = false;
            while (!back && XCheckTypedWindowEvent(m_dpy, m_clipWin, ConfigureNotify, &e)) {
                const XConfigureEvent& c = e.xconfigure;
                back = c.x == kX && c.y == kY && c.width == c.height && c.width >= 2 && c.width <= 1 + asked;
            }
            const auto now = Clock::now();
            if (back || now >= end) break;
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(next, end) - now);
            pollfd p{ConnectionNumber(m_dpy), POLLIN, 0};
            poll(&p, 1, static_cast<int>(wait.count()) + 1);
        }
        XSelectInput(m_dpy, m_clipWin, PropertyChangeMask);
    }

    // The input method gives each key its text as the keyboard layout, dead
    // keys and compose sequences make it. The one the user chose
    // (XMODIFIERS) is asked first, then Xlib's own; without either, keys
    // are looked up one by one.
    void OpenInputMethod() {
        for (const char* modifiers : {"", "@im=none"}) {
            if (!XSetLocaleModifiers(modifiers)) continue;
            m_im = XOpenIM(m_dpy, nullptr, nullptr, nullptr);
            if (m_im) break;
        }
        if (!m_im) return;
        XIMStyles* styles = nullptr;
        if (XGetIMValues(m_im, XNQueryInputStyle, &styles, nullptr) || !styles) {
            XCloseIM(m_im);
            m_im = nullptr;
            return;
        }
        // Our windows draw no preedit text of their own: the method shows it
        // (or there is none).
        for (XIMStyle want : {XIMStyle{XIMPreeditNothing | XIMStatusNothing}, XIMStyle{XIMPreeditNone | XIMStatusNone}})
            for (unsigned short i = 0; i < styles->count_styles && !m_imStyle; ++i)
                if (styles->supported_styles[i] == want) m_imStyle = want;
        XFree(styles);
        if (!m_imStyle) {
            XCloseIM(m_im);
            m_im = nullptr;
            return;
        }
        // An input method server that goes away takes its contexts with it.
        XIMCallback gone{reinterpret_cast<XPointer>(this), [](XIM, XPointer self, XPointer) {
                             auto* b = reinterpret_cast<X11Backend*>(self);
                             b->m_im = nullptr;
                             for (auto& [h, w] : b->m_windows) w.ic = nullptr;
                         }};
        XSetIMValues(m_im, XNDestroyCallback, &gone, nullptr);
    }

    void CreateInputContext(XWin& w, long eventMask) {
        if (!m_im) return;
        w.ic = XCreateIC(m_im, XNInputStyle, m_imStyle, XNClientWindow, w.xid, XNFocusWindow, w.xid, nullptr);
        if (!w.ic) return;
        long filter = 0;
        if (!XGetICValues(w.ic, XNFilterEvents, &filter, nullptr) && (filter & ~eventMask))
            XSelectInput(m_dpy, w.xid, eventMask | filter);
    }

    // The text a key press types: through the window's input context, else
    // as the keyboard layout gives it for the key alone.
    std::u16string KeyText(XKeyEvent& key) {
        XWin* w = ByX(key.window);
        if (w && w->ic) {
            std::string buf(64, '\0');
            KeySym ks = 0;
            Status status = 0;
            int n = Xutf8LookupString(w->ic, &key, buf.data(), static_cast<int>(buf.size()), &ks, &status);
            if (status == XBufferOverflow) {
                buf.assign(static_cast<size_t>(n), '\0');
                n = Xutf8LookupString(w->ic, &key, buf.data(), static_cast<int>(buf.size()), &ks, &status);
            }
            if ((status != XLookupChars && status != XLookupBoth) || n <= 0) return {};
            return zuvo::text::FromUtf8(std::string_view(buf.data(), static_cast<size_t>(n)));
        }
        char buf[32];
        KeySym ks = 0;
        int n = XLookupString(&key, buf, sizeof buf, &ks, nullptr);
        std::u16string text;
        if (n > 0) {
            for (int i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[i])));
        } else if ((ks & 0xFF000000) == 0x01000000 && (ks & 0xFFFFFF) < 0x10000) {
            text.push_back(static_cast<char16_t>(ks & 0xFFFF));  // a Unicode key symbol
        }
        return text;
    }

    Atom FormatAtom(unsigned format) {
        char name[40];
        std::snprintf(name, sizeof name, "ZUVO_CLIPBOARD_FORMAT_%u", format);
        return XInternAtom(m_dpy, name, False);
    }

    // ---- The display thread ------------------------------------------------

    void Loop() {
        const int xfd = ConnectionNumber(m_dpy);
        for (;;) {
            std::deque<std::function<void()>> work;
            {
                std::lock_guard<std::mutex> g(m_lock);
                work.swap(m_requests);
            }
            for (auto& fn : work) {
                if (g_ioError) break;
                fn();
            }
            while (!g_ioError && XPending(m_dpy)) {
                XEvent e;
                XNextEvent(m_dpy, &e);
                Handle(e);
            }
            if (!g_ioError) {
                PushDue();
                ExpireClipReads();
                XFlush(m_dpy);
            }
            if (g_ioError) return Lost();
            // A push waits for the server (XSync), and what the server sent
            // meanwhile (the window manager's map, an expose) was read off
            // the socket into the library's queue: poll would sleep on it
            // until something else woke the thread.
            if (XEventsQueued(m_dpy, QueuedAlready) > 0) continue;
            pollfd fds[2] = {{xfd, POLLIN, 0}, {m_wake, POLLIN, 0}};
            poll(fds, 2, NextTimeout());
            m_wakeUps.fetch_add(1, std::memory_order_relaxed);
            uint64_t n;
            while (read(m_wake, &n, sizeof n) > 0) {
            }
        }
    }

    // The connection broke: the process goes on without a display.
    void Lost() {
        m_dead = true;
        std::fprintf(stderr, "zuvo: the X display connection was lost; windows go on without a display\n");
        SetBackend(nullptr);
        std::deque<std::function<void()>> dropped;
        std::lock_guard<std::mutex> g(m_lock);
        dropped.swap(m_requests);
        // Clipboard readers waiting on us get nothing.
        for (auto& r : m_clipReads) r.finish(std::nullopt);
        m_clipReads.clear();
    }

    // Only what is due wakes the thread: a window that cannot be seen (hidden
    // or iconic) keeps what was drawn until it is shown again, which pushes
    // it whole, and an activation the window manager never answered is given
    // up once its wait is over instead of being waited for again and again.
    int NextTimeout() {
        auto now = Clock::now();
        auto next = Clock::time_point::max();
        for (auto& [h, w] : m_windows)
            if (w.dirty && w.mapped && !w.iconic) next = std::min(next, w.lastPush + kPushGap);
        for (auto& r : m_clipReads) next = std::min(next, r.deadline);
        if (m_pendingActive && now >= m_pendingActiveUntil) m_pendingActive = nullptr;
        if (m_pendingActive) next = std::min(next, m_pendingActiveUntil);
        if (next == Clock::time_point::max()) return -1;
        if (next <= now) return 0;
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
    }

    XWin* ByX(Window xid) {
        auto it = m_byX.find(xid);
        if (it == m_byX.end()) return nullptr;
        auto w = m_windows.find(it->second);
        return w == m_windows.end() ? nullptr : &w->second;
    }

    void Handle(XEvent& e) {
        if (m_hasSaver && e.type == m_ssEvent + ScreenSaverNotify) {
            m_saver = reinterpret_cast<XScreenSaverNotifyEvent*>(&e)->state == ScreenSaverOn;
            return;
        }
        // Keys, clicks and moves that another client sent (XSendEvent) are
        // not the user's: any program on the display could type into our
        // dialogs or press their buttons. The window manager's client
        // messages, always sent that way, are taken below.
        if (e.xany.send_event && IsUserInput(e.type)) return;
        // The input method takes the keys of a dead key or a compose
        // sequence until it has the text they make.
        if (m_im && XFilterEvent(&e, None)) return;
        if (e.type == MappingNotify) {
            // Another keyboard layout, or a key given another symbol.
            if (e.xmapping.request != MappingPointer) XRefreshKeyboardMapping(&e.xmapping);
            return;
        }
        if (e.xany.window == m_root) return HandleRoot(e);
        if (e.xany.window == m_clipWin) return HandleClipboard(e);
        XWin* w = ByX(e.xany.window);
        if (!w) return;  // a window already gone
        switch (e.type) {
        case Expose:
            AddDamage(*w,
                      RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height});
            break;
        case ButtonPress:
        case ButtonRelease: {
            POINT pt{e.xbutton.x_root, e.xbutton.y_root};
            const bool down = e.type == ButtonPress;
            switch (e.xbutton.button) {
            case Button1: InputMouseButton(MouseButton::Left, down, pt); break;
            case Button2: InputMouseButton(MouseButton::Middle, down, pt); break;
            case Button3: InputMouseButton(MouseButton::Right, down, pt); break;
            case Button4:
                if (down) InputMouseWheel(120, pt);
                break;
            case Button5:
                if (down) InputMouseWheel(-120, pt);
                break;
            default: break;
            }
            break;
        }
        case MotionNotify: {
            // Only the latest position of a run of moves matters.
            XEvent next;
            while (XCheckTypedWindowEvent(m_dpy, e.xany.window, MotionNotify, &next)) e = next;
            InputMouseMove(POINT{e.xmotion.x_root, e.xmotion.y_root});
            break;
        }
        case KeyPress:
        case KeyRelease: HandleKey(e); break;
        case FocusIn:
        case FocusOut: {
            if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) break;
            if (e.xfocus.detail == NotifyPointer || e.xfocus.detail == NotifyInferior) break;
            const bool in = e.type == FocusIn;
            if (in) m_xActive = w->hwnd;
            else if (m_xActive == w->hwnd) m_xActive = nullptr;
            if (w->ic) (in ? XSetICFocus : XUnsetICFocus)(w->ic);
            if (m_pendingActive) {
                if (in && w->hwnd == m_pendingActive) m_pendingActive = nullptr;
                else if (Clock::now() < m_pendingActiveUntil) break;  // our own request is on its way
                else m_pendingActive = nullptr;
            }
            InputActivate(w->hwnd, in);
            break;
        }
        case ClientMessage:
            if (e.xclient.message_type == m_atoms.wmProtocols) {
                Atom what = static_cast<Atom>(e.xclient.data.l[0]);
                if (what == m_atoms.wmDelete) {
                    InputCloseRequest(w->hwnd);
                } else if (what == m_atoms.netWmPing) {
                    e.xclient.window = m_root;
                    XSendEvent(m_dpy, m_root, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
                }
            }
            break;
        case ConfigureNotify: HandleConfigure(*w, e); break;
        case PropertyNotify:
            if (e.xproperty.atom == m_atoms.wmState) ReadWmState(*w);
            break;
        case MapNotify: w->dirty = w->dirtyAll = true; break;
        default: break;
        }
    }

    void HandleKey(XEvent& e) {
        const bool down = e.type == KeyPress;
        if (!down && XEventsQueued(m_dpy, QueuedAfterReading)) {
            // The server's key repeat: a release and a press at one time.
            XEvent next;
            XPeekEvent(m_dpy, &next);
            if (next.type == KeyPress && next.xkey.keycode == e.xkey.keycode && next.xkey.time == e.xkey.time) return;
        }
        KeySym base = XLookupKeysym(&e.xkey, 0);
        UINT vk = KeysymToVk(base);
        const unsigned keycode = e.xkey.keycode;
        if (!down) {
            if (vk) return InputKey(vk, false);
            if (m_textKeys.erase(keycode)) InputKey(VK_PACKET, false);
            return;
        }
        std::u16string text = KeyText(e.xkey);
        // X gives Return as a carriage return already, and Delete as a
        // character the window system does not make.
        if (vk == VK_DELETE) text.clear();
        if (vk) return InputKeyText(vk, true, text);
        // A key of the layout that has no virtual key (a letter of another
        // alphabet, an accented one) or text the input method made: its text
        // still arrives, as a key that types text.
        if (text.empty()) return;
        InputKeyText(VK_PACKET, true, text);
        if (keycode) m_textKeys.insert(keycode);
        else InputKey(VK_PACKET, false);  // made by the input method: no release follows
    }

    void HandleConfigure(XWin& w, XEvent& e) {
        // Only the latest geometry of a run counts.
        XEvent next;
        while (XCheckTypedWindowEvent(m_dpy, w.xid, ConfigureNotify, &next)) e = next;
        int x = e.xconfigure.x, y = e.xconfigure.y;
        if (!e.xconfigure.send_event) {
            Window child;
            XTranslateCoordinates(m_dpy, w.xid, m_root, 0, 0, &x, &y, &child);
        }
        const std::array<int, 4> got{x, y, e.xconfigure.width, e.xconfigure.height};
        // Our own requests coming back are not moves of the window manager's.
        // Each comes back once, in order: it and the ones before it are done,
        // so a later move from outside to a place asked for earlier (the
        // window dragged back to where it was created) is a move.
        for (auto r = w.requested.begin(); r != w.requested.end(); ++r) {
            if (*r != got) continue;
            w.requested.erase(w.requested.begin(), r + 1);
            return;
        }
        // A move from outside comes after every request the server has
        // answered: those that were not answered as asked never will be.
        w.requested.clear();
        if (w.overrideRedirect || w.iconic || !w.mapped) return;
        if (got[0] == w.x && got[1] == w.y && got[2] == w.w && got[3] == w.h) return;
        const int cx = got[2] == w.w ? w.wantW : got[2], cy = got[3] == w.h ? w.wantH : got[3];
        w.x = got[0], w.y = got[1], w.w = got[2], w.h = got[3];
        w.wantW = cx, w.wantH = cy;
        InputMoved(w.hwnd, RECT{x, y, x + cx, y + cy});
    }

    void ReadWmState(XWin& w) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_dpy, w.xid, m_atoms.wmState, 0, 2, False, m_atoms.wmState, &type, &format, &count,
                               &after, &data) != Success)
            return;
        // A malformed reply is ignored.
        if (data && format == 32 && count >= 1) {
            long state = reinterpret_cast<long*>(data)[0];
            if (state == IconicState && !w.iconic) {
                w.iconic = true;
                InputIconic(w.hwnd, true);
            } else if (state == NormalState && w.iconic) {
                w.iconic = false;
                InputIconic(w.hwnd, false);
            }
        }
        if (data) XFree(data);
    }

    void HandleRoot(XEvent& e) {
        if (e.type == PropertyNotify && e.xproperty.atom == m_atoms.netWorkArea) {
            if (ReadScreen()) ScreenChanged(false);
        } else if (e.type == ConfigureNotify) {
            RECT before = Screen();
            ReadScreen();
            RECT after = Screen();
            if (before.right != after.right || before.bottom != after.bottom) ScreenChanged(true);
        }
    }

    // Reads the screen and the work area; true when the work area changed.
    bool ReadScreen() {
        XWindowAttributes a;
        int width = DisplayWidth(m_dpy, m_screenNo), height = DisplayHeight(m_dpy, m_screenNo);
        if (XGetWindowAttributes(m_dpy, m_root, &a)) width = a.width, height = a.height;
        RECT screen{0, 0, width, height};
        RECT work = screen;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_dpy, m_root, m_atoms.netWorkArea, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 32 && count >= 4) {
            const long* v = reinterpret_cast<const long*>(data);
            RECT r{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
                   static_cast<LONG>(v[1] + v[3])};
            // A work area outside the screen is a malformed reply: ignored.
            if (v[2] > 0 && v[3] > 0 && r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height) work = r;
        }
        if (data) XFree(data);
        std::lock_guard<std::mutex> g(m_lock);
        bool changed = std::memcmp(&work, &m_work, sizeof work) != 0;
        m_screen = screen;
        m_work = work;
        return changed;
    }

    // ---- Windows -------------------------------------------------------------

    enum class Kind { Normal, Menu, Tooltip };

    static Kind KindOf(const TopLevelState& s) {
        if (s.className == u"#32768") return Kind::Menu;
        if (s.className == u"tooltips_class32") return Kind::Tooltip;
        return Kind::Normal;
    }

    void Apply(HWND hwnd, const TopLevelState& s) {
        if (!s.exists) return Destroy(hwnd);
        const bool visible = (s.style & WS_VISIBLE) != 0;
        const bool iconic = (s.style & WS_MINIMIZE) != 0;
        auto it = m_windows.find(hwnd);
        if (!visible) {
            if (it != m_windows.end() && it->second.mapped) {
                XWin& w = it->second;
                if (w.overrideRedirect) {
                    XUnmapWindow(m_dpy, w.xid);
                } else {
                    XWithdrawWindow(m_dpy, w.xid, m_screenNo);
                }
                w.mapped = false;
                w.iconic = false;
            }
            return;
        }
        if (it == m_windows.end()) {
            it = Create(hwnd, s);
            for (auto& [child, f] : m_foreign)
                if (f.root == hwnd) LayForeign(f);
        }
        XWin& w = it->second;
        UpdateProperties(w, s);
        if (!iconic) {
            int x = s.rect.left, y = s.rect.top;
            int cx = Clamp(s.rect.right - s.rect.left, 1, kMaxSize),
                cy = Clamp(s.rect.bottom - s.rect.top, 1, kMaxSize);
            x = Clamp(x, -kMaxSize, kMaxSize), y = Clamp(y, -kMaxSize, kMaxSize);
            w.wantW = s.rect.right - s.rect.left, w.wantH = s.rect.bottom - s.rect.top;
            if (x != w.x || y != w.y || cx != w.w || cy != w.h) {
                XMoveResizeWindow(m_dpy, w.xid, x, y, static_cast<unsigned>(cx), static_cast<unsigned>(cy));
                w.requested.push_back({x, y, cx, cy});
                if (w.requested.size() > 8) w.requested.pop_front();
                const bool sized = cx != w.w || cy != w.h;
                w.x = x, w.y = y, w.w = cx, w.h = cy;
                if (sized) w.dirty = w.dirtyAll = true;
                if (!w.overrideRedirect) SetSizeHints(w);
            }
        }
        if (!w.mapped) {
            if (!s.foreground && !w.overrideRedirect) {
                // Shown without activation: the window manager must not focus it.
                long zero = 0;
                XChangeProperty(m_dpy, w.xid, m_atoms.netWmUserTime, XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&zero), 1);
                SetInputHint(w, false);
            }
            if (iconic) {
                XWMHints* hints = XAllocWMHints();
                hints->flags = StateHint | InputHint;
                hints->initial_state = IconicState;
                hints->input = w.inputHint ? True : False;
                XSetWMHints(m_dpy, w.xid, hints);
                XFree(hints);
            }
            XMapWindow(m_dpy, w.xid);
            w.mapped = true;
            w.iconic = iconic;
            w.dirty = w.dirtyAll = true;
            OwnerMapped(hwnd);
        } else if (iconic && !w.iconic) {
            XIconifyWindow(m_dpy, w.xid, m_screenNo);
            w.iconic = true;
        } else if (!iconic && w.iconic) {
            XMapWindow(m_dpy, w.xid);
            w.iconic = false;
            w.dirty = w.dirtyAll = true;
            OwnerMapped(hwnd);
        }
        if (s.foreground && !w.overrideRedirect && m_xActive != hwnd && m_pendingActive != hwnd) {
            SetInputHint(w, true);
            RequestActive(w);
        }
    }

    std::unordered_map<HWND, XWin>::iterator Create(HWND hwnd, const TopLevelState& s) {
        XWin w;
        w.hwnd = hwnd;
        const Kind kind = KindOf(s);
        w.overrideRedirect = kind != Kind::Normal;
        XSetWindowAttributes a{};
        a.override_redirect = w.overrideRedirect ? True : False;
        a.background_pixmap = None;
        a.bit_gravity = NorthWestGravity;
        a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                       KeyReleaseMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask;
        a.cursor = CursorFor(m_cursor);
        w.x = Clamp(s.rect.left, -kMaxSize, kMaxSize);
        w.y = Clamp(s.rect.top, -kMaxSize, kMaxSize);
        w.w = Clamp(s.rect.right - s.rect.left, 1, kMaxSize);
        w.h = Clamp(s.rect.bottom - s.rect.top, 1, kMaxSize);
        w.wantW = s.rect.right - s.rect.left, w.wantH = s.rect.bottom - s.rect.top;
        if (s.style & WS_MINIMIZE) w.x = w.y = 0;
        w.xid = XCreateWindow(m_dpy, m_root, w.x, w.y, static_cast<unsigned>(w.w), static_cast<unsigned>(w.h), 0,
                              CopyFromParent, InputOutput, CopyFromParent,
                              CWOverrideRedirect | CWBackPixmap | CWBitGravity | CWEventMask | CWCursor, &a);
        w.requested.push_back({w.x, w.y, w.w, w.h});
        if (!w.overrideRedirect) {
            Atom protocols[] = {m_atoms.wmDelete, m_atoms.netWmPing};
            XSetWMProtocols(m_dpy, w.xid, protocols, 2);
            // The window manager draws no decorations: the frame is our own.
            long motif[5] = {2 /* decorations given */, 0, 0, 0, 0};
            XChangeProperty(m_dpy, w.xid, m_atoms.motifHints, m_atoms.motifHints, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(motif), 5);
            long pid = static_cast<long>(getpid());
            XChangeProperty(m_dpy, w.xid, m_atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&pid), 1);
            XClassHint* cls = XAllocClassHint();
            std::string res = "zuvo";
            cls->res_name = res.data();
            cls->res_class = res.data();
            XSetClassHint(m_dpy, w.xid, cls);
            XFree(cls);
            SetSizeHints(w);
            SetInputHint(w, true);
        }
        Atom type = kind == Kind::Menu               ? m_atoms.typePopupMenu
                    : kind == Kind::Tooltip          ? m_atoms.typeTooltip
                    : (s.exStyle & WS_EX_TOOLWINDOW) ? m_atoms.typeUtility
                                                     : m_atoms.typeNormal;
        XChangeProperty(m_dpy, w.xid, m_atoms.netWmType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        CreateInputContext(w, a.event_mask);
        m_byX[w.xid] = hwnd;
        return m_windows.emplace(hwnd, std::move(w)).first;
    }

    void SetSizeHints(XWin& w) {
        // Placed where the program says, not where the window manager likes.
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = USPosition | PPosition | USSize | PSize;
        hints->x = w.x, hints->y = w.y, hints->width = w.w, hints->height = w.h;
        XSetWMNormalHints(m_dpy, w.xid, hints);
        XFree(hints);
    }

    void SetInputHint(XWin& w, bool input) {
        if (w.overrideRedirect) return;
        w.inputHint = input;
        XWMHints* hints = XAllocWMHints();
        hints->flags = InputHint;
        hints->input = input ? True : False;
        XSetWMHints(m_dpy, w.xid, hints);
        XFree(hints);
    }

    void UpdateProperties(XWin& w, const TopLevelState& s) {
        std::string title = zuvo::text::ToUtf8(s.text);
        if (title != w.title || w.xid == 0) {
            w.title = title;
            XChangeProperty(m_dpy, w.xid, m_atoms.netWmName, m_atoms.utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
            XStoreName(m_dpy, w.xid, title.c_str());
        }
        w.owner = s.owner;
        NameOwner(w, false);
        const bool noActivate = (s.exStyle & WS_EX_NOACTIVATE) != 0;
        if (noActivate && w.inputHint && !s.foreground) SetInputHint(w, false);
        if (!w.overrideRedirect) {
            const bool above = (s.exStyle & WS_EX_TOPMOST) != 0, wasAbove = (w.exStyle & WS_EX_TOPMOST) != 0;
            const bool tool = (s.exStyle & WS_EX_TOOLWINDOW) != 0, wasTool = (w.exStyle & WS_EX_TOOLWINDOW) != 0;
            const bool maxed = (s.style & WS_MAXIMIZE) != 0, wasMaxed = (w.style & WS_MAXIMIZE) != 0;
            const bool first = w.style == 0;
            if (first || above != wasAbove) SetNetState(w, m_atoms.stateAbove, above);
            if (first || tool != wasTool) SetNetState(w, m_atoms.stateSkipTaskbar, tool);
            if (first || maxed != wasMaxed) {
                SetNetState(w, m_atoms.stateMaxVert, maxed);
                SetNetState(w, m_atoms.stateMaxHorz, maxed);
            }
            if (tool != wasTool && !first) {
                Atom type = tool ? m_atoms.typeUtility : m_atoms.typeNormal;
                XChangeProperty(m_dpy, w.xid, m_atoms.netWmType, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&type), 1);
            }
        } else {
            XRaiseWindow(m_dpy, w.xid);  // menus and tips lie over everything
        }
        w.ownAlpha = s.alpha;
        ApplyOpacity(w);
        w.exStyle = s.exStyle;
        w.style = s.style | 0x1;  // never 0 once seen
    }

    // WM_TRANSIENT_FOR names the owner's X window, which the owner may get
    // only after its box (a box opened while the owner was never shown).
    // `again` writes it even when unchanged: a window manager links a
    // transient to its owner when it reads the property, and forgets the
    // link when the owner is withdrawn (hidden to the tray), so the box
    // would lie under its owner once the owner comes back.
    void NameOwner(XWin& w, bool again) {
        auto o = w.owner ? m_windows.find(w.owner) : m_windows.end();
        const Window want = o != m_windows.end() ? o->second.xid : 0;
        if (want == w.transientFor && !again) return;
        if (want) XSetTransientForHint(m_dpy, w.xid, want);
        else if (w.transientFor) XDeleteProperty(m_dpy, w.xid, XA_WM_TRANSIENT_FOR);
        w.transientFor = want;
    }

    // The owner is on the screen again: its shown boxes are named its own
    // anew, before the owner is activated, so that they come up with it.
    void OwnerMapped(HWND owner) {
        for (auto& [hwnd, o] : m_windows) {
            if (o.owner != owner || !o.mapped || o.overrideRedirect) continue;
            NameOwner(o, true);
            // The owned window that has the focus (a box that disables its
            // owner, which keeps the activation) is asked for again, so that
            // the window manager raises it over the owner that came back.
            if (hwnd == m_xActive || hwnd == m_pendingActive) RequestActive(o);
        }
    }

    // The window's layered alpha, under an animation's while one runs.
    void ApplyOpacity(XWin& w) {
        auto fade = m_fades.find(w.hwnd);
        const int alpha = fade == m_fades.end() ? w.ownAlpha : fade->second * w.ownAlpha / 255;
        if (alpha == w.alpha) return;
        w.alpha = alpha;
        if (alpha >= 255) {
            XDeleteProperty(m_dpy, w.xid, m_atoms.netOpacity);
        } else {
            unsigned long opacity = static_cast<unsigned long>(alpha) * 0x01010101ul;
            XChangeProperty(m_dpy, w.xid, m_atoms.netOpacity, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&opacity), 1);
        }
    }

    // A _NET_WM_STATE flag: in the property before the window is mapped,
    // by asking the window manager after.
    void SetNetState(XWin& w, Atom flag, bool on) {
        if (w.overrideRedirect) return;
        if (w.mapped) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w.xid;
            e.xclient.message_type = m_atoms.netWmState;
            e.xclient.format = 32;
            e.xclient.data.l[0] = on ? 1 : 0;
            e.xclient.data.l[1] = static_cast<long>(flag);
            e.xclient.data.l[3] = 1;
            XSendEvent(m_dpy, m_root, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
            return;
        }
        std::vector<Atom> now;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_dpy, w.xid, m_atoms.netWmState, 0, 32, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32)
            now.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
        if (data) XFree(data);
        now.erase(std::remove(now.begin(), now.end(), flag), now.end());
        if (on) now.push_back(flag);
        XChangeProperty(m_dpy, w.xid, m_atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(now.data()), static_cast<int>(now.size()));
    }

    void RequestActive(XWin& w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w.xid;
        e.xclient.message_type = m_atoms.netActive;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;  // as a pager asks: the program's own activation is not second-guessed
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_dpy, m_root, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
        m_pendingActive = w.hwnd;
        m_pendingActiveUntil = Clock::now() + kActivationWait;
    }

    void Destroy(HWND hwnd) {
        auto it = m_windows.find(hwnd);
        if (it == m_windows.end()) return;
        XWin& w = it->second;
        // Other programs' windows inside it go back to the screen first:
        // destroying ours would destroy them.
        for (auto f = m_foreign.begin(); f != m_foreign.end();) {
            if (f->second.root == hwnd) {
                ReleaseForeign(f->second);
                f = m_foreign.erase(f);
            } else {
                ++f;
            }
        }
        for (auto& [other, o] : m_windows)
            if (o.transientFor == w.xid) o.transientFor = 0;
        m_byX.erase(w.xid);
        if (w.ic) XDestroyIC(w.ic);
        XDestroyWindow(m_dpy, w.xid);
        FreePixels(w);
        if (m_xActive == hwnd) m_xActive = nullptr;
        if (m_pendingActive == hwnd) m_pendingActive = nullptr;
        m_fades.erase(hwnd);
        m_windows.erase(it);
    }

    // ---- Pixels --------------------------------------------------------------

    void MarkAllDirty(HWND hwnd) {
        auto it = m_windows.find(hwnd);
        if (it != m_windows.end()) it->second.dirty = it->second.dirtyAll = true;
    }

    // An empty area still asks for a look at the window: its children may
    // have moved.
    void MarkDirty(HWND hwnd, const RECT& area) {
        auto it = m_windows.find(hwnd);
        if (it != m_windows.end()) AddDamage(it->second, area);
    }

    void AddDamage(XWin& w, const RECT& r) {
        w.dirty = true;
        if (w.dirtyAll || r.right <= r.left || r.bottom <= r.top) return;
        // Past this many pieces, their sum is sent as one.
        constexpr size_t kMaxPieces = 64;
        if (w.damage.size() >= kMaxPieces) {
            int left = r.left, top = r.top, right = r.right, bottom = r.bottom;
            for (const auto& d : w.damage) {
                left = std::min(left, d.x), top = std::min(top, d.y);
                right = std::max(right, d.x + d.width), bottom = std::max(bottom, d.y + d.height);
            }
            w.damage.assign(1, cairo_rectangle_int_t{left, top, right - left, bottom - top});
            return;
        }
        w.damage.push_back(cairo_rectangle_int_t{r.left, r.top, r.right - r.left, r.bottom - r.top});
    }

    // The places of the window's visible descendants and of its client
    // area, relative to the window.
    std::vector<int64_t> LayoutOf(HWND hwnd) {
        std::vector<int64_t> out;
        RECT top{};
        if (!GetWindowRect(hwnd, &top)) return out;
        auto add = [&](HWND h, auto& self) -> void {
            RECT r{};
            POINT client{0, 0};
            GetWindowRect(h, &r);
            ClientToScreen(h, &client);
            out.insert(out.end(),
                       {static_cast<int64_t>(reinterpret_cast<uintptr_t>(h)), r.left - top.left, r.top - top.top,
                        r.right - top.left, r.bottom - top.top, client.x - top.left, client.y - top.top});
            for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) self(c, self);
        };
        add(hwnd, add);
        return out;
    }

    void PushDue() {
        const auto now = Clock::now();
        for (auto& [h, w] : m_windows)
            if (w.dirty && w.mapped && !w.iconic && now - w.lastPush >= kPushGap) Push(w, now);
    }

    void FreePixels(XWin& w) {
        if (w.surface) cairo_surface_destroy(w.surface);
        w.surface = nullptr;
        if (w.shmImage) {
            XShmDetach(m_dpy, &w.shm);
            w.shmImage->data = nullptr;
            XDestroyImage(w.shmImage);
            shmdt(w.shm.shmaddr);
            w.shmImage = nullptr;
        }
    }

    // The window's pixel buffer at its size: shared with the server when it
    // can be, else our own.
    bool MakePixels(XWin& w) {
        FreePixels(w);
        if (m_hasShm) {
            XImage* image = XShmCreateImage(m_dpy, m_visual, static_cast<unsigned>(m_depth), ZPixmap, nullptr, &w.shm,
                                            static_cast<unsigned>(w.w), static_cast<unsigned>(w.h));
            const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w.w);
            if (image && image->bits_per_pixel == 32 && image->bytes_per_line == stride) {
                w.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(stride) * static_cast<size_t>(w.h),
                                     IPC_CREAT | 0600);
                void* at = w.shm.shmid >= 0 ? shmat(w.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
                if (at != reinterpret_cast<void*>(-1)) {
                    w.shm.shmaddr = image->data = static_cast<char*>(at);
                    w.shm.readOnly = False;
                    g_requestFailed = false;
                    XShmAttach(m_dpy, &w.shm);
                    XSync(m_dpy, False);
                    shmctl(w.shm.shmid, IPC_RMID, nullptr);  // gone once both sides let go
                    if (!g_requestFailed) {
                        w.shmImage = image;
                        w.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(at),
                                                                        CAIRO_FORMAT_RGB24, w.w, w.h, stride);
                        return cairo_surface_status(w.surface) == CAIRO_STATUS_SUCCESS;
                    }
                    // The server cannot reach our memory (another machine): our own buffer from now on.
                    shmdt(at);
                    m_hasShm = false;
                } else if (w.shm.shmid >= 0) {
                    shmctl(w.shm.shmid, IPC_RMID, nullptr);
                }
            }
            if (image) {
                image->data = nullptr;
                XDestroyImage(image);
            }
        }
        w.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w.w, w.h);
        return cairo_surface_status(w.surface) == CAIRO_STATUS_SUCCESS;
    }

    // Composes what changed since the last push (the whole window when that
    // is not known, when its size or its children's places changed) and
    // sends those rectangles to the server.
    void Push(XWin& w, Clock::time_point now) {
        bool whole = w.dirtyAll;
        w.dirty = w.dirtyAll = false;
        w.lastPush = now;
        std::vector<cairo_rectangle_int_t> damage;
        damage.swap(w.damage);
        if (!w.surface || cairo_image_surface_get_width(w.surface) != w.w ||
            cairo_image_surface_get_height(w.surface) != w.h) {
            if (!MakePixels(w)) return;
            whole = true;
        }
        std::vector<int64_t> layout = LayoutOf(w.hwnd);
        if (layout != w.layout) whole = true;
        w.layout = std::move(layout);
        const cairo_rectangle_int_t all{0, 0, w.w, w.h};
        cairo_region_t* region = whole ? cairo_region_create_rectangle(&all)
                                       : cairo_region_create_rectangles(damage.data(), static_cast<int>(damage.size()));
        cairo_region_intersect_rectangle(region, &all);
        if (cairo_region_is_empty(region) || !zuvo::gdi::ComposeTopLevel(w.hwnd, w.surface, region)) {
            cairo_region_destroy(region);
            return;
        }
        cairo_surface_flush(w.surface);
        // A few rectangles go one by one; many go as the one around them.
        constexpr int kMaxPuts = 16;
        std::vector<cairo_rectangle_int_t> puts;
        if (cairo_region_num_rectangles(region) > kMaxPuts) {
            puts.resize(1);
            cairo_region_get_extents(region, &puts[0]);
        } else {
            puts.resize(static_cast<size_t>(cairo_region_num_rectangles(region)));
            for (size_t i = 0; i < puts.size(); ++i) cairo_region_get_rectangle(region, static_cast<int>(i), &puts[i]);
        }
        cairo_region_destroy(region);
        if (w.shmImage) {
            for (const auto& r : puts)
                XShmPutImage(m_dpy, w.xid, m_gc, w.shmImage, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                             static_cast<unsigned>(r.height), False);
            // The next composition writes into the same memory: the server must be done with it.
            XSync(m_dpy, False);
            return;
        }
        XImage* image = XCreateImage(m_dpy, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(cairo_image_surface_get_data(w.surface)),
                                     static_cast<unsigned>(w.w), static_cast<unsigned>(w.h), 32,
                                     cairo_image_surface_get_stride(w.surface));
        if (!image) return;
        image->byte_order = LSBFirst;  // cairo's pixels are native 32-bit words
        for (const auto& r : puts)
            XPutImage(m_dpy, w.xid, m_gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                      static_cast<unsigned>(r.height));
        image->data = nullptr;  // the surface keeps its pixels
        XDestroyImage(image);
    }

    // ---- Other programs' windows in ours ------------------------------------

    void PlaceForeign(HWND child, const ForeignChild& f) {
        auto it = m_foreign.find(child);
        if (it != m_foreign.end() && it->second.xid != f.xid) {
            ReleaseForeign(it->second);
            m_foreign.erase(it);
            it = m_foreign.end();
        }
        if (!f.xid) return;
        const Window parent = it != m_foreign.end() ? it->second.parent : 0;
        ForeignChild& kept = m_foreign[child];
        kept = f;
        kept.parent = parent;
        LayForeign(kept);
    }

    // Lays the window over its place in the top-level window's X window
    // (once that exists), as an embedder of the XEMBED protocol does.
    void LayForeign(ForeignChild& f) {
        auto w = m_windows.find(f.root);
        if (w == m_windows.end()) return;
        if (f.parent != w->second.xid) {
            XReparentWindow(m_dpy, f.xid, w->second.xid, f.x, f.y);
            f.parent = w->second.xid;
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = f.xid;
            e.xclient.message_type = m_atoms.xembed;
            e.xclient.format = 32;
            e.xclient.data.l[0] = CurrentTime;
            e.xclient.data.l[1] = 0;  // embedded-notify
            e.xclient.data.l[3] = static_cast<long>(w->second.xid);
            e.xclient.data.l[4] = 0;  // protocol version
            XSendEvent(m_dpy, f.xid, False, NoEventMask, &e);
        }
        XMoveResizeWindow(m_dpy, f.xid, f.x, f.y, static_cast<unsigned>(f.w), static_cast<unsigned>(f.h));
        if (f.visible) XMapRaised(m_dpy, f.xid);
        else XUnmapWindow(m_dpy, f.xid);
    }

    // The window goes back to the screen's root, unshown: its program still
    // owns it. (A window already gone only makes errors that are ignored.)
    void ReleaseForeign(const ForeignChild& f) {
        if (!f.parent) return;
        XUnmapWindow(m_dpy, f.xid);
        XReparentWindow(m_dpy, f.xid, m_root, 0, 0);
    }

    // ---- Cursor --------------------------------------------------------------

    Cursor CursorFor(HCURSOR cursor) {
        unsigned shape = FontCursorFor(cursor);
        auto it = m_cursors.find(shape);
        if (it != m_cursors.end()) return it->second;
        Cursor c = XCreateFontCursor(m_dpy, shape);
        m_cursors[shape] = c;
        return c;
    }

    void SetFontCursorFor(HCURSOR cursor) {
        m_cursor = cursor;
        Cursor c = CursorFor(cursor);
        for (auto& [h, w] : m_windows) XDefineCursor(m_dpy, w.xid, c);
    }

    // ---- Clipboard -----------------------------------------------------------

    void HandleClipboard(XEvent& e) {
        if (e.type == SelectionClear) {
            m_clip.clear();
        } else if (e.type == SelectionRequest) {
            AnswerSelection(e.xselectionrequest);
        } else if (e.type == SelectionNotify) {
            FinishClipRead(e.xselection);
        }
    }

    void AnswerSelection(const XSelectionRequestEvent& r) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = None;
        const Atom property = r.property != None ? r.property : r.target;
        auto text = [this]() -> std::optional<std::string> {
            if (auto it = m_clip.find(kCfUnicodeText); it != m_clip.end()) return Utf16LeToUtf8(it->second);
            if (auto it = m_clip.find(kCfText); it != m_clip.end()) {
                std::string latin(it->second.begin(), std::find(it->second.begin(), it->second.end(), 0));
                return zuvo::text::ToUtf8(zuvo::text::Widen(latin));
            }
            return std::nullopt;
        };
        if (r.selection == m_atoms.clipboard && !m_clip.empty()) {
            if (r.target == m_atoms.targets) {
                std::vector<Atom> list{m_atoms.targets};
                if (text()) list.insert(list.end(), {m_atoms.utf8, XA_STRING, m_atoms.text});
                for (auto& [format, bytes] : m_clip) list.push_back(FormatAtom(format));
                XChangeProperty(m_dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
                reply.property = property;
            } else if (r.target == m_atoms.utf8 || r.target == m_atoms.text || r.target == XA_STRING) {
                if (auto t = text()) {
                    std::string out = *t;
                    if (r.target == XA_STRING) {
                        std::string latin;
                        zuvo::text::Narrow(zuvo::text::FromUtf8(*t), latin);
                        out = latin;
                    }
                    XChangeProperty(m_dpy, r.requestor, property, r.target == XA_STRING ? XA_STRING : m_atoms.utf8, 8,
                                    PropModeReplace, reinterpret_cast<const unsigned char*>(out.data()),
                                    static_cast<int>(out.size()));
                    reply.property = property;
                }
            } else {
                for (auto& [format, bytes] : m_clip) {
                    if (FormatAtom(format) != r.target) continue;
                    XChangeProperty(m_dpy, r.requestor, property, r.target, 8, PropModeReplace, bytes.data(),
                                    static_cast<int>(bytes.size()));
                    reply.property = property;
                }
            }
        }
        XEvent e{};
        e.xselection = reply;
        XSendEvent(m_dpy, r.requestor, False, 0, &e);
    }

    void FinishClipRead(const XSelectionEvent& s) {
        if (m_clipReads.empty()) return;
        ClipRead read = std::move(m_clipReads.front());
        m_clipReads.pop_front();
        if (s.property == None) return read.finish(std::nullopt);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::optional<std::vector<uint8_t>> result;
        if (XGetWindowProperty(m_dpy, m_clipWin, s.property, 0, static_cast<long>(kClipboardLimit / 4), True,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data && format == 8 && after == 0 && type != XInternAtom(m_dpy, "INCR", False)) {
            // Over the limit (more left after it), piecewise transfers and
            // other item sizes are refused.
            std::vector<uint8_t> bytes(data, data + count);
            if (read.format == kCfUnicodeText) {
                std::string utf8(bytes.begin(), bytes.end());
                if (type == XA_STRING) utf8 = zuvo::text::ToUtf8(zuvo::text::Widen(utf8));
                result = Utf8ToUtf16Le(utf8);
            } else if (read.format == kCfText) {
                bytes.push_back(0);
                result = std::move(bytes);
            } else {
                result = std::move(bytes);
            }
        }
        if (data) XFree(data);
        read.finish(std::move(result));
    }

    void ExpireClipReads() {
        const auto now = Clock::now();
        while (!m_clipReads.empty() && m_clipReads.front().deadline <= now) {
            m_clipReads.front().finish(std::nullopt);
            m_clipReads.pop_front();
        }
    }

    Display* m_dpy = nullptr;
    int m_screenNo = 0;
    Window m_root = 0;
    Visual* m_visual = nullptr;
    int m_depth = 24;
    GC m_gc{};
    Atoms m_atoms{};
    bool m_hasSaver = false;
    bool m_hasShm = false;
    int m_ssEvent = 0;
    std::atomic<bool> m_saver{false};
    std::atomic<bool> m_dead{false};
    int m_wake = -1;
    std::thread m_thread;

    std::mutex m_lock;  // guards the requests and the screen
    std::deque<std::function<void()>> m_requests;
    RECT m_screen{0, 0, 1024, 768};
    RECT m_work{0, 0, 1024, 768};

    // The display thread's own.
    std::unordered_map<HWND, XWin> m_windows;
    std::unordered_map<Window, HWND> m_byX;
    HWND m_xActive = nullptr;  // the window X says has the focus
    XIM m_im = nullptr;        // the input method (null: keys are looked up alone)
    XIMStyle m_imStyle = 0;
    std::set<unsigned> m_textKeys;   // keys down that typed text without a virtual key
    HWND m_pendingActive = nullptr;  // asked to be activated, not yet done
    std::atomic<uint64_t> m_wakeUps{0};
    Clock::time_point m_pendingActiveUntil{};
    HCURSOR m_cursor = nullptr;
    std::map<unsigned, Cursor> m_cursors;
    std::unordered_map<HWND, int> m_fades;             // animations' opacity, by window
    std::unordered_map<HWND, ForeignChild> m_foreign;  // by the child window they lie over
    Window m_clipWin = 0;
    std::map<unsigned, std::vector<uint8_t>> m_clip;
    std::deque<ClipRead> m_clipReads;
};

// Kept for the whole process: other threads may hold a reference to the
// backend while it is switched away.
std::shared_ptr<X11Backend>& Instance() {
    static auto* p = new std::shared_ptr<X11Backend>;
    return *p;
}

std::once_flag g_selectOnce;
bool g_selected = false;

}  // namespace

bool SelectBackend() {
    std::call_once(g_selectOnce, [] {
        const char* choice = std::getenv("ZUVO_UI_BACKEND");
        const char* display = std::getenv("DISPLAY");
        bool want = display && *display;
        if (choice && *choice) {
            if (std::strcmp(choice, "headless") == 0) want = false;
            else if (std::strcmp(choice, "x11") == 0) want = true;
            else std::fprintf(stderr, "zuvo: ZUVO_UI_BACKEND=%s is neither headless nor x11; ignored\n", choice);
        }
        if (!want) return;
        auto backend = std::make_shared<X11Backend>();
        if (!backend->Open()) {
            std::fprintf(stderr, "zuvo: no X display could be opened; using no display\n");
            return;
        }
        Instance() = backend;
        g_instance = backend.get();
        SetBackend(backend);
        g_selected = true;
    });
    return g_selected && Active();
}

bool Active() { return g_instance && g_instance->Alive(); }

uint64_t XWindowOf(HWND hwnd) { return Active() ? g_instance->XWindowOf(hwnd) : 0; }

bool Sync(unsigned timeoutMs) { return Active() && g_instance->SyncAll(timeoutMs); }

bool PushNow(HWND hwnd) { return Active() && g_instance->PushNow(hwnd); }

uint64_t WakeUps() { return g_instance ? g_instance->WakeUps() : 0; }

namespace {
// A program that links the display picks it as it loads.
[[maybe_unused]] const bool g_pickedAtLoad = SelectBackend();
}  // namespace

}  // namespace zuvo::ui::x11
