// The fixture of the control library's windows on a real X server that
// compare what the X server shows with what the window's dump draws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "PictureCompare.h"
#include "X11TestClient.h"
#include "X11TestSupport.h"
#include "platform/ui/WindowDump.h"

namespace zuvo::test {

class DumpOnScreenTest : public X11Test {
protected:
    // xdotool's words that put the real pointer at (x, y) and wait until it
    // is there, to be followed by a click: "mousemove --sync" waits for a
    // motion, and a pointer already at the place makes none (xdotool then
    // gives up waiting after about 15 s, longer on a loaded machine, before
    // its click), so the move is left out when the pointer is there.
    static std::vector<std::string> PointerTo(int x, int y) {
        int px = -1, py = -1;
        std::sscanf(Tool({"xdotool", "getmouselocation"}).c_str(), "x:%d y:%d", &px, &py);
        if (px == x && py == y) return {"xdotool"};
        return {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)};
    }
    // A real click of `button` at (x, y).
    static void ClickAt(int x, int y, const char* button) {
        std::vector<std::string> words = PointerTo(x, y);
        words.insert(words.end(), {"click", button});
        Tool(words);
    }

    // Dumps `hwnd` to `png` and grabs the X window `xid` until the two are
    // the same picture or the pump's deadline passes; a failure names both
    // sizes.
    static bool ScreenShowsTheDump(HWND hwnd, uint64_t xid, const std::string& png) {
        const std::u16string wpng(png.begin(), png.end());
        TestPicture dumped;
        int sw = 0, sh = 0;
        const bool same = PumpUntil([&] {
            if (!DumpWindowToPng(hwnd, wpng.c_str()) || !ReadTestPicture(png, dumped)) return false;
            const std::vector<uint32_t> shown = x11client::Grab(xid, &sw, &sh);
            return !dumped.pixels.empty() && dumped.pixels == shown;
        });
        if (!same)
            ADD_FAILURE() << png << ": dump " << dumped.width << "x" << dumped.height << ", screen " << sw << "x" << sh;
        return same;
    }
};

}  // namespace zuvo::test
