// A stand-in of the desktop program for the installer's tests: it holds the
// mutex "Zuvo Running" and a titled top-level window, as the desktop does,
// and writes what ended it into the file named by its argument. The tests
// run it under the desktop's file name.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/ui/Window.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string report = argv[1];
    HANDLE running = CreateMutexW(nullptr, TRUE, u"Zuvo Running");
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ZuvoStandInDesktop";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, u"ZuvoStandInDesktop", u"Zuvo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!running || !window) return 3;
    std::ofstream(report) << "ready\n";
    MSG msg;
    int got;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) DispatchMessageW(&msg);
    std::ofstream(report, std::ios::app) << (got == 0 ? "quit\n" : "error\n");
    return 0;
}
