/*
 * Reads a window's pixels over a connection opened and closed within the call, so the result is
 * what the server holds, whatever the program under test believes it drew.
 */
#include "XScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zuvo::test {

std::vector<uint32_t> GrabXWindow(uint64_t xid, int& width, int& height) {
    std::vector<uint32_t> out;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return out;
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, static_cast<Window>(xid), &a)) {
        if (XImage* img = XGetImage(dpy, static_cast<Window>(xid), 0, 0, static_cast<unsigned>(a.width),
                                    static_cast<unsigned>(a.height), AllPlanes, ZPixmap)) {
            // Set only after a successful read; a failure leaves the caller's numbers as they
            // were.
            width = a.width;
            height = a.height;
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    out.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFFu);
            XDestroyImage(img);
        }
    }
    XCloseDisplay(dpy);
    return out;
}

}  // namespace zuvo::test
