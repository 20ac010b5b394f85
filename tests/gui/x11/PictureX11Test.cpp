// The picture control on a real X server: an animation stopped on a known
// frame shows that frame on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CPictureEx.h"
#include "MachineRootFixture.h"
#include "PumpUntil.h"
#include "XScreenGrab.h"
#include "platform/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/X11.h"
#include "platform/ui/afx/CWnd.h"

namespace {

// A GIF of two frames of one colour each over the whole 8 x 8 screen: red,
// then green (9-bit literal codes, a table of 256 colours).
std::string TwoFrameGif() {
    // GIF stores its 16-bit numbers low byte first, so 8 is written as 08 00.
    auto put16 = [](std::string& b, int v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    std::string b = "GIF89a";
    put16(b, 8);
    put16(b, 8);
    b += std::string("\xF7\x00\x00", 3);
    const uint8_t palette[] = {0xFF, 0x00, 0x00, 0x00, 0xC0, 0x00};
    // The table needs all 768 bytes: entries 0 (red) and 1 (green) come from the array, the other
    // 254 are black.
    for (size_t i = 0; i < 256 * 3; ++i) b.push_back(static_cast<char>(i < sizeof palette ? palette[i] : 0));
    for (uint8_t colour : {0, 1}) {
        b += std::string("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8);  // disposal 1, 10 hundredths
        b += std::string(",\x00\x00\x00\x00\x08\x00\x08\x00\x00\x08", 11);
        std::string codes;
        uint32_t acc = 0;
        int bits = 0;
        // Codes are packed from the lowest bit up. At most 7 bits wait from the call before, so
        // acc never holds more than 16; the first code gives one whole byte and leaves one bit.
        auto put = [&](uint32_t code) {
            acc |= code << bits;
            for (bits += 9; bits >= 8; bits -= 8, acc >>= 8) codes.push_back(static_cast<char>(acc & 0xFF));
        };
        // 256 clears the code table and 257 ends the data. The 64 literals between them add at
        // most 63 entries, 258 to 320, so the width never has to grow past 9 bits.
        put(256);
        for (int i = 0; i < 64; ++i) put(colour);
        put(257);
        if (bits > 0) codes.push_back(static_cast<char>(acc & 0xFF));
        // 66 codes of 9 bits are 594 bits, or 75 bytes, which fits one sub-block with its single
        // length byte. The zero after it ends the image data.
        b.push_back(static_cast<char>(codes.size()));
        b += codes;
        b.push_back(0);
    }
    b.push_back(';');
    return b;
}

// Holds the thread after each frame until the test lets it go on.
class HeldPicture : public CPictureEx {
public:
    bool WaitForFrames(size_t count) {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::seconds(30), [&] { return m_frames >= count; });
    }
    void Allow(int count) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_allowed += count;
        m_changed.notify_all();
    }

protected:
    // Counts the frame, then waits for an allowance not yet used. After Allow(1) the first call
    // passes and the second is held, with m_frames at 2.
    BOOL WaitBetweenFrames(DWORD) override {
        std::unique_lock<std::mutex> hold(m_lock);
        ++m_frames;
        m_changed.notify_all();
        while (m_passed >= m_allowed) {
            // Asking the base with no wait tells whether the animation is being stopped. Without
            // it a held thread would never see Stop.
            if (CPictureEx::WaitBetweenFrames(0)) return TRUE;
            // The wait gives up the lock so Allow can get in, and its 2 ms limit bounds how long a
            // stop goes unseen.
            m_changed.wait_for(hold, std::chrono::milliseconds(2));
        }
        ++m_passed;
        return FALSE;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    // The three counters are shared by the test and the animation's thread and are touched only
    // under m_lock.
    size_t m_frames = 0;
    int m_allowed = 0;
    int m_passed = 0;
};

class PictureX11 : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        if (!std::getenv("ZUVO_WITH_DISPLAY"))
            GTEST_SKIP() << "window tests on a display run under scripts/with-display";
        ASSERT_TRUE(zuvo::ui::x11::Active()) << "the X11 display is not in use";
        ASSERT_TRUE(zuvo::ui::RegisterStandardControls());
    }
};

TEST_F(PictureX11, AnAnimationStoppedOnItsSecondFrameShowsThatFrameOnTheScreen) {
    static const HBRUSH background = CreateSolidBrush(RGB(0, 0, 128));
    CWnd host;
    // Topmost keeps other windows off the host; an X server need not hold the pixels of a covered
    // part.
    ASSERT_TRUE(host.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0, nullptr, background), u"",
                              WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 200, 200, 40, 40, nullptr, nullptr));
    HeldPicture picture;
    ASSERT_TRUE(picture.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 20, 20), &host, 901));
    const std::string gif = TwoFrameGif();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, gif.size());
    std::memcpy(GlobalLock(block), gif.data(), gif.size());
    GlobalUnlock(block);
    ASSERT_TRUE(picture.Load(block, static_cast<DWORD>(gif.size())));
    GlobalFree(block);
    ASSERT_EQ(2, picture.GetFrameCount());
    picture.Draw();
    picture.Allow(1);
    ASSERT_TRUE(picture.WaitForFrames(2));
    // The thread is held after the second frame, so Stop always meets it there. A free-running
    // animation could already be back at red.
    picture.Stop();
    EXPECT_FALSE(picture.IsPlaying());

    uint64_t xid = 0;
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
    // The control's area (8 x 8 at 10, 10 of the host) shows the second frame.
    const bool green = zuvo::test::PumpUntilOnX11([&] {
        host.UpdateWindow();
        zuvo::ui::x11::Sync();
        xid = zuvo::ui::x11::XWindowOf(host.GetSafeHwnd());
        if (!xid) return false;
        shown = zuvo::test::GrabXWindow(xid, width, height);
        // The index below uses a row length of 40, so it is right for this size only.
        if (width != 40 || height != 40) return false;
        for (int y = 10; y < 18; ++y)
            for (int x = 10; x < 18; ++x)
                if ((shown[static_cast<size_t>(y) * 40 + x] & 0xFFFFFF) != 0x00C000) return false;
        // A point outside the control must still show the host's brush: RGB(0, 0, 128) is 0x000080
        // here, as red is the high byte of a grabbed word.
        return (shown[5 * 40 + 5] & 0xFFFFFF) == 0x000080;
    });
    EXPECT_TRUE(green) << "screen " << width << "x" << height;
    picture.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
