#include "platform/Clipboard.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/WinError.h"

namespace {

// A block: its size in front of its bytes, so that GlobalSize needs no table.
struct BlockHeader {
    SIZE_T size;
    SIZE_T magic;
};
constexpr SIZE_T kMagic = 0x5a47424cu;  // marks a live block

BlockHeader* Header(HGLOBAL block) {
    if (!block) return nullptr;
    auto* h = static_cast<BlockHeader*>(block);
    return h->magic == kMagic ? h : nullptr;
}

// Which thread has the clipboard open; one at a time, as on the platform.
std::mutex g_mutex;
bool g_open = false;

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (bytes > (SIZE_MAX / 2)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                      : std::malloc(sizeof(BlockHeader) + bytes);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* h = static_cast<BlockHeader*>(p);
    h->size = bytes;
    h->magic = kMagic;
    return h;
}

LPVOID GlobalLock(HGLOBAL block) {
    BlockHeader* h = Header(block);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return h + 1;
}

BOOL GlobalUnlock(HGLOBAL block) {
    // Blocks never move here, so nothing stays locked; FALSE with no error
    // is the platform's "no longer locked".
    if (!Header(block)) SetLastError(ERROR_INVALID_HANDLE);
    else SetLastError(ERROR_SUCCESS);
    return FALSE;
}

SIZE_T GlobalSize(HGLOBAL block) {
    BlockHeader* h = Header(block);
    return h ? h->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    BlockHeader* h = Header(block);
    if (!h) {
        if (block) SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    h->magic = 0;
    std::free(h);
    return nullptr;
}

BOOL OpenClipboard(HWND) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_open = true;
    return TRUE;
}

BOOL EmptyClipboard() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_open) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HANDLE SetClipboardData(UINT, HANDLE data) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_open || !data) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The clipboard owns the block now; with no display it is consumed at once.
    GlobalFree(data);
    return data;
}

BOOL CloseClipboard() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_open) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    g_open = false;
    return TRUE;
}
