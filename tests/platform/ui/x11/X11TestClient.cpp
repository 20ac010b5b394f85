/*
 * Acts on the X server as a client of its own, so that windows under test meet requests and events
 * as if from another program. Each free function opens a connection to the default display, does
 * one job and closes it again; without a connection it does nothing or returns an empty result.
 * The classes keep their connection in Impl for as long as they live, because the server destroys
 * a client's windows, and with them its clipboard ownership, when the connection closes. Where a
 * request has to take effect before the caller goes on, XSync waits until the server has processed
 * it.
 */
#include "X11TestClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

namespace zuvo::test::x11client {

// Returns the window's pixels row by row as 0xRRGGBB. *width and *height are written only when the
// picture was taken; otherwise the vector is empty. The window must be mapped and lie wholly on
// the screen, or XGetImage raises an X error, which ends the process under Xlib's default handler.
std::vector<uint32_t> Grab(uint64_t xid, int* width, int* height) {
    std::vector<uint32_t> out;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return out;
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, static_cast<Window>(xid), &a)) {
        if (XImage* img = XGetImage(dpy, static_cast<Window>(xid), 0, 0, static_cast<unsigned>(a.width),
                                    static_cast<unsigned>(a.height), AllPlanes, ZPixmap)) {
            *width = a.width, *height = a.height;
            // XGetPixel takes care of the image's byte order and row padding; the mask clears
            // whatever lies above the 24 colour bits.
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    out.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFFu);
            XDestroyImage(img);
        }
    }
    XCloseDisplay(dpy);
    return out;
}

// Fills a rectangle directly in another client's window. That client gets no event for it, so the
// colour stays until it paints there again. `rgb` is used as the raw pixel value, which fits a
// TrueColor visual with red in the top byte of 24 bits.
void Scribble(uint64_t xid, int x, int y, int width, int height, uint32_t rgb) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    GC gc = XCreateGC(dpy, static_cast<Window>(xid), 0, nullptr);
    XSetForeground(dpy, gc, rgb);
    XFillRectangle(dpy, static_cast<Window>(xid), gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XFreeGC(dpy, gc);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

namespace {
// Width and height come first, so that cursors of different shape never compare equal: 16x24 and
// 24x16 both have 384 pixels. The position and the hot spot are left out. No image gives an empty
// vector.
std::vector<uint32_t> CursorPixels(Display* dpy) {
    std::vector<uint32_t> out;
    if (XFixesCursorImage* c = XFixesGetCursorImage(dpy)) {
        out.push_back(c->width);
        out.push_back(c->height);
        // XFixes stores each 32-bit ARGB pixel in an unsigned long, which is 8 bytes on 64-bit
        // Linux, so the pixels are converted one by one and not copied as a block.
        for (size_t i = 0; i < static_cast<size_t>(c->width) * c->height; ++i)
            out.push_back(static_cast<uint32_t>(c->pixels[i]));
        XFree(c);
    }
    return out;
}
}  // namespace

std::vector<uint32_t> CursorImage() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return {};
    std::vector<uint32_t> out = CursorPixels(dpy);
    XCloseDisplay(dpy);
    return out;
}

// Gives the picture the server shows for a standard font cursor, in the layout of CursorImage, so
// the two can be compared. It does so by putting a small window with that cursor under the
// pointer. The pointer is not moved back afterwards.
std::vector<uint32_t> FontCursorImage(FontCursor shape, int x, int y) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return {};
    const unsigned glyph = shape == FontCursor::Hand ? XC_hand2 : shape == FontCursor::IBeam ? XC_xterm : XC_left_ptr;
    XSetWindowAttributes a{};
    // With override_redirect the window manager does not step in, so the window is mapped at
    // exactly x, y.
    a.override_redirect = True;
    a.cursor = XCreateFontCursor(dpy, glyph);
    Window win = XCreateWindow(dpy, DefaultRootWindow(dpy), x, y, 40, 40, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWCursor, &a);
    XMapRaised(dpy, win);
    XSync(dpy, False);
    // The middle of the 40x40 window. The XSync after it makes sure the pointer is inside, and the
    // cursor changed, before the image is read.
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, x + 20, y + 20);
    XSync(dpy, False);
    std::vector<uint32_t> out = CursorPixels(dpy);
    XDestroyWindow(dpy, win);
    XFreeCursor(dpy, a.cursor);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return out;
}

// Sends the message by which a window manager asks a window to close. It is only a request: the
// window's program decides what to do about it.
void SendWmDelete(uint64_t xid) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(xid);
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // An event mask of 0 delivers the event to the client that created the window, whatever events
    // it has selected.
    XSendEvent(dpy, static_cast<Window>(xid), False, 0, &e);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

// The server marks events from XSendEvent as sent, so the receiver can tell them from real key
// strokes. `keysym` is a name that XStringToKeysym knows, such as "Return".
void SendKeyAsOtherClient(uint64_t xid, const char* keysym) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    const Window win = static_cast<Window>(xid);
    for (int type : {KeyPress, KeyRelease}) {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.window = win;
        e.xkey.root = DefaultRootWindow(dpy);
        e.xkey.time = CurrentTime;
        e.xkey.same_screen = True;
        // Only the keycode is sent and the modifier state stays 0, so "A" arrives as the plain key
        // and reads as "a".
        e.xkey.keycode = XKeysymToKeycode(dpy, XStringToKeysym(keysym));
        XSendEvent(dpy, win, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

// Takes the point in root coordinates and sends a move, a press and a release, all marked as sent
// events. The real pointer stays where it is.
void SendClickAsOtherClient(uint64_t xid, int rootX, int rootY) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    const Window win = static_cast<Window>(xid);
    int wx = 0, wy = 0;
    Window child;
    // The events need the point relative to the window as well: for a window at 200,100 the root
    // point 250,130 becomes 50,30.
    XTranslateCoordinates(dpy, DefaultRootWindow(dpy), win, rootX, rootY, &wx, &wy, &child);
    XEvent move{};
    move.xmotion.type = MotionNotify;
    move.xmotion.window = win;
    move.xmotion.root = DefaultRootWindow(dpy);
    move.xmotion.x = wx, move.xmotion.y = wy, move.xmotion.x_root = rootX, move.xmotion.y_root = rootY;
    move.xmotion.same_screen = True;
    XSendEvent(dpy, win, True, PointerMotionMask, &move);
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.window = win;
        e.xbutton.root = DefaultRootWindow(dpy);
        e.xbutton.x = wx, e.xbutton.y = wy, e.xbutton.x_root = rootX, e.xbutton.y_root = rootY;
        e.xbutton.button = Button1;
        // The state field tells what was held just before the event, so button 1 is missing from
        // the press and present in the release.
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.same_screen = True;
        XSendEvent(dpy, win, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

// For a managed window the server passes this to the window manager as a request, so the final
// size may differ or come later. XSync waits for the server only, not for the manager.
void Resize(uint64_t xid, int width, int height) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    XResizeWindow(dpy, static_cast<Window>(xid), static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

// Asks the clipboard's owner to put its text as UTF-8 into a property of a hidden window, then
// reads it there. The result is nullopt when there is no connection, no owner, a refusal or no
// answer within about 5 seconds (500 rounds of 10 ms). An empty text comes back as an empty
// string.
std::optional<std::string> PasteText() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return std::nullopt;
    Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False), utf8 = XInternAtom(dpy, "UTF8_STRING", False),
         prop = XInternAtom(dpy, "X11TEST_PASTE", False);
    XConvertSelection(dpy, clipboard, utf8, prop, win, CurrentTime);
    XFlush(dpy);
    std::optional<std::string> pasted;
    for (int i = 0; i < 500; ++i) {
        XEvent e;
        if (!XCheckTypedWindowEvent(dpy, win, SelectionNotify, &e)) {
            usleep(10000);
            continue;
        }
        // None is the answer both when nobody owns the clipboard and when the owner cannot give
        // UTF-8.
        if (e.xselection.property == None) break;
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so 1 << 20 allows for 4 MiB. True deletes the property
        // once it has been read to its end.
        if (XGetWindowProperty(dpy, win, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &after, &data) ==
                Success &&
            data)
            pasted = std::string(reinterpret_cast<char*>(data), n);
        if (data) XFree(data);
        break;
    }
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return pasted;
}

// Once the thread runs, the connection and the text belong to it until it is joined; `stop` is the
// only member both threads touch in between.
struct ClipboardOwner::Impl {
    Display* dpy = nullptr;
    Window win = 0;
    std::string text;
    std::atomic<bool> stop{false};
    std::thread thread;
};

ClipboardOwner::ClipboardOwner(std::string text) : m_impl(std::make_unique<Impl>()) {
    Impl& m = *m_impl;
    m.text = std::move(text);
    m.dpy = XOpenDisplay(nullptr);
    if (!m.dpy) return;
    m.win = XCreateSimpleWindow(m.dpy, DefaultRootWindow(m.dpy), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(m.dpy, "CLIPBOARD", False);
    XSetSelectionOwner(m.dpy, clipboard, m.win, CurrentTime);
    // XSetSelectionOwner reports no failure, so the server is asked who the owner is now.
    m_owns = XGetSelectionOwner(m.dpy, clipboard) == m.win;
    // The reference stays valid because Impl lives on the heap and the destructor joins the thread
    // before Impl is freed.
    m.thread = std::thread([&m] {
        Atom utf8 = XInternAtom(m.dpy, "UTF8_STRING", False);
        while (!m.stop) {
            XEvent e;
            // Checked without blocking, so that `stop` is noticed within about 5 ms even if nobody
            // ever asks for the text.
            if (!XCheckTypedWindowEvent(m.dpy, m.win, SelectionRequest, &e)) {
                usleep(5000);
                continue;
            }
            XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // None means refusal. It stays for every target but UTF8_STRING, including TARGETS, so
            // a requestor gets an answer and need not wait in vain.
            reply.xselection.property = None;
            if (r.target == utf8) {
                // The text has to be in the property before the reply goes out, since the
                // requestor reads it as soon as the reply arrives.
                XChangeProperty(m.dpy, r.requestor, r.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(m.text.data()), static_cast<int>(m.text.size()));
                reply.xselection.property = r.property;
            }
            XSendEvent(m.dpy, r.requestor, False, 0, &reply);
            XFlush(m.dpy);
        }
    });
}

ClipboardOwner::~ClipboardOwner() {
    Impl& m = *m_impl;
    // Stop, join, then close: the thread uses the connection until it has ended. Without a
    // connection no thread was started and joinable() is false.
    m.stop = true;
    if (m.thread.joinable()) m.thread.join();
    if (m.dpy) {
        XDestroyWindow(m.dpy, m.win);
        XCloseDisplay(m.dpy);
    }
}

struct ForeignWindow::Impl {
    Display* dpy = nullptr;
};

// The window is created but not mapped, with `rgb` as its background, which the server paints by
// itself once the window is shown.
ForeignWindow::ForeignWindow(uint32_t rgb, int width, int height) : m_impl(std::make_unique<Impl>()) {
    m_impl->dpy = XOpenDisplay(nullptr);
    if (!m_impl->dpy) return;
    m_id = XCreateSimpleWindow(m_impl->dpy, DefaultRootWindow(m_impl->dpy), 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, 0, rgb);
    XSync(m_impl->dpy, False);
}

ForeignWindow::~ForeignWindow() {
    if (!m_impl->dpy) return;
    // The window may already be gone, for example destroyed together with a parent it was put
    // into. The default handler would end the process on that error. The handler is process-wide
    // and stays in place afterwards.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XDestroyWindow(m_impl->dpy, static_cast<Window>(m_id));
    XSync(m_impl->dpy, False);
    XCloseDisplay(m_impl->dpy);
}

// Asks the server afresh on each call. x and y are relative to the current parent, and nullopt
// means no connection or a window that no longer exists. The last field is true only if the window
// and all its ancestors are mapped.
std::optional<ForeignWindow::Where> ForeignWindow::Now() const {
    if (!m_impl->dpy) return std::nullopt;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_impl->dpy, static_cast<Window>(m_id), &root, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    XWindowAttributes a;
    if (!XGetWindowAttributes(m_impl->dpy, static_cast<Window>(m_id), &a)) return std::nullopt;
    return Where{parent, a.x, a.y, a.width, a.height, a.map_state == IsViewable};
}

uint64_t ForeignWindow::Root() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return 0;
    const uint64_t root = DefaultRootWindow(dpy);
    XCloseDisplay(dpy);
    return root;
}

struct BottomPanel::Impl {
    Display* dpy = nullptr;
    Window win = 0;
};

// Puts up a dock window along the bottom edge and reserves its strip, so that a window manager
// that honours struts shrinks the work area. The properties are set before the window is mapped,
// because a manager reads them when it takes the window on.
BottomPanel::BottomPanel(int screenWidth, int screenHeight, int height) : m_impl(std::make_unique<Impl>()) {
    Impl& m = *m_impl;
    m.dpy = XOpenDisplay(nullptr);
    if (!m.dpy) return;
    m.win = XCreateSimpleWindow(m.dpy, DefaultRootWindow(m.dpy), 0, screenHeight - height,
                                static_cast<unsigned>(screenWidth), static_cast<unsigned>(height), 0, 0, 0);
    Atom dock = XInternAtom(m.dpy, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(m.dpy, m.win, XInternAtom(m.dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dock), 1);
    // Entry 3 is the height reserved at the bottom, entries 10 and 11 the first and last x it
    // spans. On a 1024x768 screen with height 40 the panel starts at y 728 and reserves 40 pixels
    // from x 0 to 1023. Xlib takes items of format 32 as long, even where long has 64 bits.
    long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screenWidth - 1};
    XChangeProperty(m.dpy, m.win, XInternAtom(m.dpy, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(strut), 12);
    XMapWindow(m.dpy, m.win);
    XSync(m.dpy, False);
}

BottomPanel::~BottomPanel() {
    if (!m_impl->dpy) return;
    XDestroyWindow(m_impl->dpy, m_impl->win);
    XSync(m_impl->dpy, False);
    XCloseDisplay(m_impl->dpy);
}

}  // namespace zuvo::test::x11client
