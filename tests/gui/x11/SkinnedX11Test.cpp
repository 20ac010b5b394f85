// A skinned text button under the real pointer on an X server: once the
// hover fade has ended, the screen shows what the dump of the window shows,
// with the hover face.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CGraphicButton.h"
#include "MachineRootFixture.h"
#include "PictureCompare.h"
#include "RunProgram.h"
#include "PumpUntil.h"
#include "X11Placement.h"
#include "XScreenGrab.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/X11.h"
#include "platform/ui/afx/CWnd.h"

namespace {

class WatchedButton : public CGraphicButton {
public:
    // m_Hover by itself does not show that the fade is over, so the last image drawn must also be
    // the finished hover bitmap.
    bool ShowsHover() const { return m_Hover && !m_Fading && m_pLastImage == &m_HoverBmp; }
    // Reads the pixel from the button's own hover bitmap, not from the screen. The previous bitmap
    // is selected back before the device context goes, since a bitmap can be in only one context
    // at a time.
    COLORREF HoverFaceAt(int x, int y) {
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap* previous = memory.SelectObject(&m_HoverBmp);
        const COLORREF c = memory.GetPixel(x, y);
        memory.SelectObject(previous);
        return c;
    }
};

class SkinnedX11 : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        if (!std::getenv("ZUVO_WITH_DISPLAY"))
            GTEST_SKIP() << "window tests on a display run under scripts/with-display";
        ASSERT_TRUE(zuvo::ui::x11::Active()) << "the X11 display is not in use";
        ASSERT_TRUE(zuvo::ui::RegisterStandardControls());
    }
};

TEST_F(SkinnedX11, TheRealPointerOverATextButtonEndsInTheDumpWithTheHoverFace) {
    static const HBRUSH background = CreateSolidBrush(RGB(0, 128, 0));
    CWnd host;
    // Topmost keeps other windows off the host, for both the pointer and the grab: a covered part
    // could take the hover away or read back as something else.
    ASSERT_TRUE(host.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0, nullptr, background), u"",
                              WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 200, 200, 240, 80, nullptr, nullptr));
    HWND raw = CreateWindowExW(0, u"Button", u"Connect", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 40, 28, 140, 24,
                               host.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(900)), nullptr,
                               nullptr);
    ASSERT_NE(raw, nullptr);
    WatchedButton button;
    // The window starts as a plain system button and is taken over here, so the skin is tested on
    // a control it did not create.
    ASSERT_TRUE(button.SubclassWindow(raw));
    host.UpdateWindow();
    uint64_t xid = 0;
    // Mapping is asynchronous: an X window can exist before the server shows it, so the server
    // itself is asked until it reports the window as viewable.
    ASSERT_TRUE(zuvo::test::PumpUntilOnX11([&] {
        xid = zuvo::ui::x11::XWindowOf(host.GetSafeHwnd());
        return xid && zuvo::test::RunProgram({"xwininfo", "-id", std::to_string(xid)}).output.find("IsViewable") !=
                          std::string::npos;
    })) << "the window was never mapped";
    // The pointer goes back where it was for the tests after this one.
    const std::string before = zuvo::test::RunProgram({"xdotool", "getmouselocation", "--shell"}).output;
    // Done in a destructor because a failing ASSERT leaves the test early. If either coordinate
    // could not be read, the pointer stays where it is.
    struct PointerBack {
        std::string x, y;
        ~PointerBack() {
            if (!x.empty() && !y.empty()) zuvo::test::RunProgram({"xdotool", "mousemove", x, y});
        }
    } back;
    for (const char* axis : {"X=", "Y="}) {
        const size_t at = before.find(axis);
        if (at == std::string::npos) continue;
        // For "X=512" and a newline at position 0, the newline is at 5 and the length is 5 - 0 - 2
        // = 3, giving "512".
        const std::string value = before.substr(at + 2, before.find('\n', at) - at - 2);
        (axis[0] == 'X' ? back.x : back.y) = value;
    }
    // The pointer goes to the button once the window manager has placed the
    // window, so the place read from the button is where the screen shows it.
    ASSERT_TRUE(zuvo::test::WaitPlacedOnX11(host.GetSafeHwnd(), [] {
        // The condition holds at once, so each call handles the waiting messages one time and
        // returns.
        zuvo::test::PumpUntilOnX11([] { return true; });
    })) << "the window manager never placed the window";
    CRect onScreen;
    button.GetWindowRect(&onScreen);
    const CPoint middle = onScreen.CenterPoint();
    ASSERT_EQ(
        zuvo::test::RunProgram({"xdotool", "mousemove", std::to_string(middle.x), std::to_string(middle.y)}).exitCode,
        0);
    // The fade needs this thread's messages to advance, so the wait has to pump and cannot just
    // sleep.
    const bool hovered = zuvo::test::PumpUntilOnX11([&] { return button.ShowsHover(); });
    ASSERT_TRUE(hovered) << "the hover fade never ended";

    const std::string png = m_root.Path() + "/hover.png";
    const std::u16string wpng(png.begin(), png.end());
    zuvo::test::TestPicture dumped;
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    // Dump and grab are both taken anew on each try, so a repaint that falls between the two costs
    // another round and not the test.
    const bool same = zuvo::test::PumpUntilOnX11([&] {
        zuvo::ui::x11::Sync();
        if (!DumpWindowToPng(host.GetSafeHwnd(), wpng.c_str()) || !zuvo::test::ReadTestPicture(png, dumped))
            return false;
        shown = zuvo::test::GrabXWindow(xid, width, height);
        return !shown.empty() && shown == dumped.pixels;
    });
    EXPECT_TRUE(same) << "dump " << dumped.width << "x" << dumped.height << ", screen " << width << "x" << height;
    // The dump shows the hover face in the button's place.
    const COLORREF face = button.HoverFaceAt(70, 12);
    // A COLORREF has red in its low byte, the picture has it in the high one: RGB(1, 2, 3) is
    // 0x030201 as a COLORREF and 0x010203 here.
    const uint32_t facePixel = (uint32_t(GetRValue(face)) << 16) | (uint32_t(GetGValue(face)) << 8) | GetBValue(face);
    // The place of a pixel in the dump depends on its width, so a wrong width ends the test before
    // the lookup.
    ASSERT_EQ(dumped.width, 240);
    // The button's middle, (70, 12) of 140 x 24, lies at (110, 40) in the host.
    EXPECT_EQ(dumped.At(40 + 70, 28 + 12), facePixel);
    button.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
