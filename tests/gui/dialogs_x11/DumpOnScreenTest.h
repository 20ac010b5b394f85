// The fixture of the control library's windows on a real X server that
// compare what the X server shows with what the window's dump draws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "PictureCompare.h"
#include "X11Pointer.h"
#include "X11TestClient.h"
#include "X11TestSupport.h"
#include "platform/ui/WindowDump.h"

namespace zuvo::test {

class DumpOnScreenTest : public X11Test {
protected:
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
