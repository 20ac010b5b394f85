// Shared by the skinned controls' tests: a host window at the screen's origin
// (its client points are screen points) in a known background colour that
// records the commands it gets, a message pump that lets windows see their
// messages before dispatch as a dialog's loop does, solid test pictures and
// pictures of what a window shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "MachineRootFixture.h"
#include "PictureCompare.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CWnd.h"

namespace zuvo::test {

inline constexpr COLORREF kHostBackground = RGB(0, 128, 0);

class CommandHost : public CWnd {
public:
    struct Command {
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Command> commands;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(Command{wParam, lParam});
        return TRUE;
    }
    int Count(WPARAM wParam, LPARAM lParam) const {
        int n = 0;
        for (const Command& c : commands)
            if (c.wParam == wParam && c.lParam == lParam) ++n;
        return n;
    }
};

// A message pump as a dialog's loop runs it: each message is offered to the
// windows' PreTranslateMessage first.
inline int PumpSkinned() {
    int n = 0;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (!CWnd::WalkPreTranslateTree(nullptr, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        ++n;
    }
    return n;
}

// Pumps until the condition holds or the limit passes; the last look.
template <class Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        PumpSkinned();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    PumpSkinned();
    return condition();
}

// A bitmap of the screen's kind filled with one colour; the caller owns it.
inline HBITMAP SolidBitmap(int width, int height, COLORREF colour) {
    CClientDC screen(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen.GetSafeHdc(), width, height);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    HGDIOBJ previous = SelectObject(memory.GetSafeHdc(), bitmap);
    memory.FillSolidRect(0, 0, width, height, colour);
    SelectObject(memory.GetSafeHdc(), previous);
    return bitmap;
}

// A standard control made as a dialog makes it, then joined to its object as
// the dialogs of the program join theirs.
inline bool SubclassNew(CWnd& object, const WCHAR* className, const WCHAR* text, DWORD style, const RECT& r, UINT id,
                        CWnd& parent) {
    HWND hwnd = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, parent.GetSafeHwnd(),
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    if (!hwnd) return false;
    if (object.SubclassWindow(hwnd)) return true;
    DestroyWindow(hwnd);
    return false;
}

// What the top-level window shows, as DumpWindowToPng writes it.
inline TestPicture PictureOfWindow(HWND hwnd, const std::string& name) {
    TestPicture p;
    const std::string path = GuiTestOutput() + "/" + name + ".shown.png";
    std::u16string wide(path.begin(), path.end());
    if (!DumpWindowToPng(hwnd, wide.c_str())) return p;
    ReadTestPicture(path, p);
    std::remove(path.c_str());
    return p;
}

class SkinnedControlsTest : public MachineRootTest {
protected:
    void SetUp() override {
        zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        ASSERT_TRUE(zuvo::ui::RegisterStandardControls());
        // One brush for the process: the framework's class keeps it.
        static const HBRUSH background = CreateSolidBrush(kHostBackground);
        ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0, nullptr, background), u"",
                                   WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 400, nullptr, nullptr));
        SetActiveWindow(host_.GetSafeHwnd());
        PumpSkinned();
    }
    void TearDown() override {
        if (GetCapture()) ReleaseCapture();
        PumpSkinned();
        if (host_.GetSafeHwnd()) host_.DestroyWindow();
        PumpSkinned();
    }

    CommandHost host_;
};

}  // namespace zuvo::test
