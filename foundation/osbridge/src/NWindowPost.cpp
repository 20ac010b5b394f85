#include "NWindowPost.h"

#include "platform/WinError.h"

bool NWindowPost::IsOwnWindow(HWND window) { return window && zuvo::msg::WindowThread(window) != 0; }

bool NWindowPost::PostToOwnWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsOwnWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return PostMessageW(window, message, wParam, lParam) != FALSE;
}
