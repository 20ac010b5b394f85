// Device contexts of windows and of the screen.
#include "GdiObjects.h"
#include "platform/WinError.h"

using namespace zuvo::gdi;

HDC zuvo_gdi_new_window_dc(HWND hwnd, cairo_surface_t* surface, const RECT& area);

namespace zuvo::gdi {

cairo_surface_t* WindowSurface(HWND, RECT&) { return nullptr; }

}  // namespace zuvo::gdi

HDC GetDC(HWND hwnd) {
    if (!hwnd) return zuvo_gdi_new_window_dc(nullptr, nullptr, RECT{0, 0, 0, 0});
    RECT area{};
    cairo_surface_t* surface = WindowSurface(hwnd, area);
    if (!surface) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return zuvo_gdi_new_window_dc(hwnd, surface, area);
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int ReleaseDC(HWND, HDC hdc) {
    Dc* dc = AsDc(hdc);
    if (!dc || dc->memory) return 0;
    return Unregister(dc) ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (ps) *ps = PAINTSTRUCT{};
    HDC hdc = GetDC(hwnd);
    if (ps) ps->hdc = hdc;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}
