// zuvo-screen-grab: saves what an X display shows as a PNG file, the whole
// screen (the tray and every window on it, as a person sees them) or one
// top-level window with what covers it. The demo's screenshots.
//   zuvo-screen-grab [--window XID] FILE.png
// Exit codes: 0 saved, 1 the display or the window could not be read or the
// file not written, 2 bad usage.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: zuvo-screen-grab [--window XID] FILE.png\n");
    return 2;
}

// The position of a window's top-left corner on its screen.
bool RootPosition(Display* dpy, Window w, int& x, int& y) {
    Window child = 0;
    return XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    unsigned long window = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::printf("usage: zuvo-screen-grab [--window XID] FILE.png\n");
            return 0;
        }
        if (a == "--window" && i + 1 < argc) {
            char* end = nullptr;
            window = std::strtoul(argv[++i], &end, 0);
            if (!end || *end != '\0' || window == 0) return Usage();
        } else if (out.empty() && !a.empty() && a[0] != '-') {
            out = a;
        } else {
            return Usage();
        }
    }
    if (out.empty()) return Usage();

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "zuvo-screen-grab: no X display answers at '%s'\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 1;
    }
    const Window root = DefaultRootWindow(dpy);
    int x = 0;
    int y = 0;
    unsigned width = static_cast<unsigned>(DisplayWidth(dpy, DefaultScreen(dpy)));
    unsigned height = static_cast<unsigned>(DisplayHeight(dpy, DefaultScreen(dpy)));
    if (window != 0) {
        // The window as it is seen: read from the screen, clipped to it.
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, window, &a) || !RootPosition(dpy, window, x, y)) {
            std::fprintf(stderr, "zuvo-screen-grab: no window 0x%lx on the display\n", window);
            XCloseDisplay(dpy);
            return 1;
        }
        const int right = std::min<int>(x + a.width, static_cast<int>(width));
        const int bottom = std::min<int>(y + a.height, static_cast<int>(height));
        x = std::max(x, 0);
        y = std::max(y, 0);
        if (right <= x || bottom <= y) {
            std::fprintf(stderr, "zuvo-screen-grab: window 0x%lx is off the screen\n", window);
            XCloseDisplay(dpy);
            return 1;
        }
        width = static_cast<unsigned>(right - x);
        height = static_cast<unsigned>(bottom - y);
    }
    XImage* img = XGetImage(dpy, root, x, y, width, height, AllPlanes, ZPixmap);
    if (!img) {
        std::fprintf(stderr, "zuvo-screen-grab: the display's picture could not be read\n");
        XCloseDisplay(dpy);
        return 1;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                                          static_cast<int>(height));
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (unsigned row = 0; row < height; ++row) {
        auto* line = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row) * static_cast<size_t>(stride));
        for (unsigned col = 0; col < width; ++col)
            line[col] = static_cast<uint32_t>(XGetPixel(img, static_cast<int>(col), static_cast<int>(row))) & 0xFFFFFFu;
    }
    cairo_surface_mark_dirty(surface);
    XDestroyImage(img);
    XCloseDisplay(dpy);
    const cairo_status_t status = cairo_surface_write_to_png(surface, out.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "zuvo-screen-grab: %s could not be written: %s\n", out.c_str(),
                     cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
