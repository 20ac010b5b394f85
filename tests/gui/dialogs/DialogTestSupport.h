// Shared by the dialog tests: a fresh machine root and headless screen for
// each test, the windows the test thread made destroyed afterwards, and the
// ids of the tests' own templates (data/dialogs.zrc).
#pragma once

#include <vector>

#include "MachineRootFixture.h"
#include "platform/Threads.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CWnd.h"

namespace zuvo::test {

inline constexpr UINT kLayoutTemplate = 9101;       // resizable; controls 101..105
inline constexpr UINT kMenuLayoutTemplate = 9107;   // the same with a menu bar
inline constexpr UINT kModalLayoutTemplate = 9108;  // the same in a modal frame, not resizable
inline constexpr UINT kSkinTemplate = 9102;         // no system frame; edit 201, label 202, OK
inline constexpr UINT kPictureTemplate = 9103;      // no system frame; label 301, OK
inline constexpr UINT kFormTemplate = 9104;         // a child form; label 401
inline constexpr UINT kListTemplate = 9106;         // no system frame, 240 x 240; edit 602
inline constexpr UINT kMissingTemplate = 9199;

class DialogTest : public MachineRootTest {
protected:
    void SetUp() override { zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738}); }
    void TearDown() override {
        std::vector<HWND> mine;
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId())
                    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&mine));
        for (HWND h : mine)
            if (IsWindow(h)) DestroyWindow(h);
        zuvo::ui::headless::DispatchPending();
    }
};

// The window's rectangle in its parent's client coordinates.
inline CRect RectInParent(HWND hwnd) {
    CRect r;
    GetWindowRect(hwnd, &r);
    if (HWND parent = GetParent(hwnd)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

inline bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

inline CRect WindowRect(HWND hwnd) {
    CRect r;
    GetWindowRect(hwnd, &r);
    return r;
}

}  // namespace zuvo::test
