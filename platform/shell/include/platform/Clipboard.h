// The clipboard and the movable memory blocks that carry its data.
//
// The clipboard's data lives with the display: the window system installs a
// store (its backend) when it is loaded. Without one the clipboard holds
// nothing: opening, emptying and closing succeed, and data placed on it is
// taken over and released at once, as if another program had consumed it.
// Memory blocks are real (GlobalAlloc and friends) so that a caller's usual
// sequence runs.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/WinTypes.h"

struct HWND__;
using HWND = HWND__*;
using HGLOBAL = HANDLE;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define CF_TEXT 1u
#define CF_UNICODETEXT 13u

// A block of bytes; null (ERROR_NOT_ENOUGH_MEMORY) when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Null on success, the block on failure.
HGLOBAL GlobalFree(HGLOBAL block);

// One opener at a time. Emptying, setting and getting fail without an open
// clipboard (ERROR_CLIPBOARD_NOT_OPEN).
BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
// Takes over the block (the caller must not free it) and returns it; null
// without an open clipboard or without data.
HANDLE SetClipboardData(UINT format, HANDLE data);
// A block the clipboard keeps (valid until the clipboard is closed; the
// caller must not free it), or null. CF_TEXT and CF_UNICODETEXT are made
// from each other when only one was placed (8-bit text maps each byte to
// the code unit of the same value; a unit above 255 becomes '?').
HANDLE GetClipboardData(UINT format);
// Whether data of the format (or one it is made from) is on the clipboard;
// needs no open clipboard.
BOOL IsClipboardFormatAvailable(UINT format);
BOOL CloseClipboard();

#define ERROR_CLIPBOARD_NOT_OPEN 1418u

namespace zuvo::shell {

// Where the clipboard's bytes are kept. `put` with format 0 and no bytes
// empties the clipboard; `get` gives the bytes placed for a format.
struct ClipboardStore {
    bool (*put)(unsigned format, const std::vector<uint8_t>& bytes) = nullptr;
    std::optional<std::vector<uint8_t>> (*get)(unsigned format) = nullptr;
};
// Installed by the window system when it is loaded.
void SetClipboardStore(const ClipboardStore& store);

}  // namespace zuvo::shell
