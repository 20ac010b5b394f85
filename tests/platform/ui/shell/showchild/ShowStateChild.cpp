// A program for the start-show tests: it makes two top-level windows and
// shows each as a program shows its main window (ShowWindow with
// SW_SHOWNORMAL, or, given "visible", a creation with WS_VISIBLE), then
// tells in its exit code how each ended up: 10 + 4 x the first's state +
// the second's (0 hidden, 1 shown, 2 minimised, 3 maximised). 99 when the
// starter's show command was left in its environment for its own children.
#include <cstdlib>
#include <cstring>

#include "platform/ChildProcess.h"
#include "platform/ui/Window.h"

namespace {

int State(HWND hwnd) {
    if (!IsWindowVisible(hwnd)) return 0;
    if (IsIconic(hwnd)) return 2;
    if (IsZoomed(hwnd)) return 3;
    return 1;
}

HWND Make(bool visible) {
    const DWORD style = WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0u);
    HWND hwnd = CreateWindowExW(0, u"ShowStateChild", u"Show state", style, 10, 10, 200, 120, nullptr, nullptr, nullptr,
                                nullptr);
    if (hwnd && !visible) ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(zuvo::process::kStartShowVariable)) return 99;
    const bool visible = argc > 1 && std::strcmp(argv[1], "visible") == 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ShowStateChild";
    if (!RegisterClassW(&wc)) return 1;
    HWND first = Make(visible);
    HWND second = Make(visible);
    if (!first || !second) return 2;
    return 10 + 4 * State(first) + State(second);
}
