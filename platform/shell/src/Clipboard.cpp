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
constexpr SIZE_T kBlockMagic = 0x5a47424cu;  // marks a live block

BlockHeader* Header(HGLOBAL block) {
    if (!block) return nullptr;
    auto* h = static_cast<BlockHeader*>(block);
    return h->magic == kBlockMagic ? h : nullptr;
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
    h->magic = kBlockMagic;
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

namespace {

// The store the window system installed, and the blocks GetClipboardData
// handed out while the clipboard is open (freed when it closes).
zuvo::shell::ClipboardStore g_store;
std::vector<HGLOBAL> g_handedOut;

std::optional<std::vector<uint8_t>> StoredLocked(UINT format) {
    if (!g_store.get) return std::nullopt;
    return g_store.get(format);
}

// Text of one form made from the other, each with its terminating zero.
std::optional<std::vector<uint8_t>> SynthesisedLocked(UINT format) {
    if (auto direct = StoredLocked(format)) return direct;
    if (format == CF_TEXT) {
        auto wide = StoredLocked(CF_UNICODETEXT);
        if (!wide) return std::nullopt;
        std::vector<uint8_t> out;
        for (size_t i = 0; i + 1 < wide->size(); i += 2) {
            auto unit = static_cast<char16_t>((*wide)[i] | ((*wide)[i + 1] << 8));
            if (unit == 0) break;
            out.push_back(unit > 0xFF ? static_cast<uint8_t>('?') : static_cast<uint8_t>(unit));
        }
        out.push_back(0);
        return out;
    }
    if (format == CF_UNICODETEXT) {
        auto narrow = StoredLocked(CF_TEXT);
        if (!narrow) return std::nullopt;
        std::vector<uint8_t> out;
        for (uint8_t b : *narrow) {
            if (b == 0) break;
            out.push_back(b);
            out.push_back(0);
        }
        out.push_back(0);
        out.push_back(0);
        return out;
    }
    return std::nullopt;
}

bool NotOpenLocked() {
    if (g_open) return false;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return true;
}

}  // namespace

namespace zuvo::shell {

void SetClipboardStore(const ClipboardStore& store) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_store = store;
}

}  // namespace zuvo::shell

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
    if (NotOpenLocked()) return FALSE;
    if (g_store.put) g_store.put(0, {});
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (NotOpenLocked()) return nullptr;
    if (!data || format == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The clipboard owns the block now: its bytes go to the store (or, with
    // no display, are consumed at once).
    if (g_store.put) {
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data));
        std::vector<uint8_t> copy(bytes, bytes + GlobalSize(data));
        g_store.put(format, copy);
    }
    GlobalFree(data);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (NotOpenLocked()) return nullptr;
    auto bytes = SynthesisedLocked(format);
    if (!bytes) {
        SetLastError(ERROR_SUCCESS);
        return nullptr;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes->size());
    if (!block) return nullptr;
    if (!bytes->empty()) std::memcpy(GlobalLock(block), bytes->data(), bytes->size());
    g_handedOut.push_back(block);
    return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return SynthesisedLocked(format) ? TRUE : FALSE;
}

BOOL CloseClipboard() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (NotOpenLocked()) return FALSE;
    for (HGLOBAL block : g_handedOut) GlobalFree(block);
    g_handedOut.clear();
    g_open = false;
    return TRUE;
}
