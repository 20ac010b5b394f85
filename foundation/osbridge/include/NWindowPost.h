// Posting to a window of this process only. Messages of the application
// logic carry pointers to objects the receiver takes over; a top-level
// window handle may name another process's window of the same user, where
// the post would arrive with a meaningless pointer and the object would be
// lost. These helpers refuse such windows.
#pragma once

#include "OsBridgeApi.h"
#include "platform/Messages.h"

namespace NWindowPost {
// True while the window belongs to a thread of this process.
OSBRIDGE_API bool IsOwnWindow(HWND window);
// Posts the message only while the window belongs to a thread of this
// process; false when it does not (ERROR_INVALID_WINDOW_HANDLE) or the post
// fails. On false the caller still owns what the message carries.
OSBRIDGE_API bool PostToOwnWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace NWindowPost
