// Drawing on windows: painting the update region, erasing the background,
// drawing outside WM_PAINT, and a window with its children dumped to PNG.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <string>

#include "MachineRootFixture.h"
#include "platform/Text.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/WindowMessages.h"

namespace {

namespace hl = zuvo::ui::headless;

// What each child does when asked to paint and to erase, kept in its user data.
struct ChildLook {
    // Top colour of the gradient that WM_PAINT draws; the bottom is white, so a pixel's colour
    // also tells which row of the child it came from.
    COLORREF fill;
    const char16_t* label;
    LRESULT eraseAnswer;  // WM_ERASEBKGND's result
    int erases = 0;
    int paints = 0;
    BOOL lastErase = FALSE;  // PAINTSTRUCT.fErase of the last paint
    RECT lastPaint{};
};

// The look is attached only after CreateWindowExW returns, so messages sent during creation find a
// null pointer here and go to DefWindowProcW.
LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* look = reinterpret_cast<ChildLook*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (look && msg == WM_ERASEBKGND) {
        ++look->erases;
        // With an answer of 0 the background is left alone, and BeginPaint then reports fErase as
        // TRUE. With a nonzero answer the client area really is erased, here in white, and fErase
        // comes back FALSE.
        if (look->eraseAnswer) {
            RECT r;
            GetClientRect(hwnd, &r);
            HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
            FillRect(reinterpret_cast<HDC>(wParam), &r, white);
            DeleteObject(white);
        }
        return look->eraseAnswer;
    }
    if (look && msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        ++look->paints;
        look->lastErase = ps.fErase;
        look->lastPaint = ps.rcPaint;
        RECT r;
        GetClientRect(hwnd, &r);
        // TRIVERTEX channels are 16 bits wide, so an 8-bit value goes into the high byte: 200
        // becomes 0xC800. The end colour 0xFF00 is white for the same reason. GradientAt repeats
        // this arithmetic, so the two must change together.
        TRIVERTEX v[2] = {
            {0, 0, static_cast<COLOR16>(GetRValue(look->fill) << 8), static_cast<COLOR16>(GetGValue(look->fill) << 8),
             static_cast<COLOR16>(GetBValue(look->fill) << 8), 0},
            {r.right, r.bottom, 0xFF00, 0xFF00, 0xFF00, 0}};
        GRADIENT_RECT mesh{0, 1};
        GradientFill(dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
        RECT edge = r;
        // Drawn after the gradient, so the border covers the outermost pixels. BF_ADJUST shrinks
        // `edge` to what is left inside the border, and the label is then centred in that.
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, look->label, -1, &edge, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The font has to leave the device context before it is deleted, since GDI objects must
        // not be deleted while selected.
        SelectObject(dc, old);
        DeleteObject(font);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class GdiWindows : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        WNDCLASSEXW existing;
        // Window classes stay registered for the life of the process, and registering a name twice
        // fails. The two classes are registered together, so finding the parent's stands for both.
        if (!GetClassInfoExW(nullptr, u"GdiTestParent", &existing)) {
            wc.lpfnWndProc = DefWindowProcW;
            // A class brush may be a system colour index plus one; the added one keeps colour 0
            // from looking like a null brush.
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
            wc.lpszClassName = u"GdiTestParent";
            ASSERT_NE(RegisterClassExW(&wc), 0);
            wc.lpfnWndProc = ChildProc;
            // The structure is reused, so the parent's brush must be cleared, or default erasing
            // would fill the children with the button face colour.
            wc.hbrBackground = nullptr;
            wc.lpszClassName = u"GdiTestChild";
            ASSERT_NE(RegisterClassExW(&wc), 0);
        }
    }
    void TearDown() override {
        // Destroying the parent destroys its children too, so the tests keep no handles for
        // cleaning them up.
        if (parent) DestroyWindow(parent);
    }
    // The window stores only the address of `look`, so the look must stay alive for as long as the
    // child can be asked to paint or erase.
    HWND Child(ChildLook& look, int x, int y, int w, int h) {
        HWND c = CreateWindowExW(0, u"GdiTestChild", u"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr,
                                 nullptr);
        SetWindowLongPtrW(c, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&look));
        return c;
    }
    // The pixel of a PNG written by a dump.
    static COLORREF PngPixel(cairo_surface_t* png, int x, int y) {
        // The stride is in bytes, so the row is found on the byte pointer before the cast to
        // 32-bit pixels. A pixel holds red in bits 16 to 23, while COLORREF keeps red lowest,
        // hence the repacking through RGB. Alpha is dropped, and x and y must lie inside the
        // image.
        cairo_surface_flush(png);
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(png) +
                                                y * cairo_image_surface_get_stride(png));
        uint32_t p = row[x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Row y of a vertical gradient from `c` to white over `h` rows.
    static COLORREF GradientAt(COLORREF c, int y, int h) {
        // Interpolates in the 16-bit scale and cuts back to 8 bits at the end. For 200 at row 2 of
        // 60: 51200 + 14080 * 2 / 60 = 51669, and shifted right by 8 that is 201.
        auto mix = [&](int v) { return ((v << 8) + (0xFF00 - (v << 8)) * y / h) >> 8; };
        return RGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
    }
    HWND parent = nullptr;
};

TEST_F(GdiWindows, WindowWithThreeChildrenDumpsToPng) {
    parent = CreateWindowExW(0, u"GdiTestParent", u"Scene", WS_POPUP | WS_VISIBLE, 10, 10, 320, 200, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    ChildLook red{RGB(200, 40, 40), u"Connect", 1}, green{RGB(40, 160, 60), u"Spots", 0},
        blue{RGB(40, 80, 200), u"Account", 1};
    HWND a = Child(red, 20, 20, 130, 60);
    HWND b = Child(green, 170, 20, 130, 60);
    HWND c = Child(blue, 100, 60, 130, 80);  // overlaps both, on top
    // Puts the third child above its siblings whatever the order of creation; the check at (102,
    // 62) depends on it. The zero position and size are ignored because of the two flags.
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The paint counts below hold only once the pending messages have been handled.
    hl::DispatchPending();
    EXPECT_EQ(red.paints, 1);
    EXPECT_EQ(red.lastErase, FALSE) << "erased by WM_ERASEBKGND";
    EXPECT_EQ(green.lastErase, TRUE) << "WM_ERASEBKGND left the erasing to the painter";

    // Drawing outside WM_PAINT stays until something repaints.
    HDC dc = GetDC(a);
    ASSERT_NE(dc, nullptr);
    // In the parent this square covers 22 to 25 both ways, just inside the first child's edge, and
    // is checked at (24, 24). The child must not repaint there before the dump, or its gradient
    // would cover the mark.
    RECT mark{2, 2, 6, 6};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &mark, black);
    DeleteObject(black);
    ReleaseDC(a, dc);

    // A repaint reaches only the invalidated part.
    RECT part{0, 0, 10, 60};
    InvalidateRect(b, &part, FALSE);
    // UpdateWindow delivers WM_PAINT at once, without the message loop, so the count and rectangle
    // can be read on the next line. A right edge of 10 rather than 130 shows that only the strip
    // was handed over.
    UpdateWindow(b);
    EXPECT_EQ(green.paints, 2);
    EXPECT_EQ(green.lastPaint.right, 10);

    std::string path = m_root.Path() + "/scene.png";
    std::u16string wide = zuvo::text::FromUtf8(path);
    ASSERT_TRUE(DumpWindowToPng(parent, wide.c_str()));
    if (const char* docs = std::getenv("ZUVO_SCENE_PNG")) {
        std::u16string out = zuvo::text::FromUtf8(docs);
        DumpWindowToPng(parent, out.c_str());
    }
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 320);
    EXPECT_EQ(cairo_image_surface_get_height(png), 200);
    // Points are in parent coordinates. (102, 62) is row 2 of the top child at (100, 60); (30, 22)
    // is row 2 of the first child, to the right of the black mark; (172, 22) lies in the second
    // child's repainted strip.
    struct Check {
        int x, y;
        COLORREF expected;
        const char* what;
    } checks[] = {
        {5, 5, GetSysColor(COLOR_BTNFACE), "parent erased with its class brush"},
        {310, 190, GetSysColor(COLOR_BTNFACE), "parent's far corner"},
        {20, 20, GetSysColor(COLOR_3DSHADOW), "first child's sunken edge"},
        {24, 24, RGB(0, 0, 0), "drawn through GetDC outside WM_PAINT"},
        {30, 22, GradientAt(RGB(200, 40, 40), 2, 60), "first child's gradient inside its edge"},
        {102, 62, GradientAt(RGB(40, 80, 200), 2, 80), "the top child covers the first where they overlap"},
        {172, 22, GradientAt(RGB(40, 160, 60), 2, 60), "second child, repainted part"},
    };
    for (const auto& k : checks)
        EXPECT_EQ(PngPixel(png, k.x, k.y), k.expected) << k.what << std::hex << " got " << PngPixel(png, k.x, k.y);
    cairo_surface_destroy(png);

    // A hidden child is left out of the dump.
    ShowWindow(c, SW_HIDE);
    // Lets the windows uncovered by the hidden child paint before the second dump. The same point
    // then shows the first child: 62 - 20 is row 42 of its 60.
    hl::DispatchPending();
    ASSERT_TRUE(DumpWindowToPng(parent, wide.c_str()));
    png = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(PngPixel(png, 102, 62), GradientAt(RGB(200, 40, 40), 42, 60));
    cairo_surface_destroy(png);
    EXPECT_FALSE(DumpWindowToPng(nullptr, wide.c_str()));
}

}  // namespace
