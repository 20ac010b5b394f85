#include "platform/Bstr.h"

#include <cstdlib>
#include <cstring>

#include "platform/Text.h"

namespace {
// The allocation: 4 unused bytes (keeping the characters 8-byte aligned),
// the byte length, the characters and a terminator.
constexpr size_t kPrefix = 8;
// Byte lengths are 32-bit; leave room for the prefix and the terminator.
constexpr UINT kMaxChars = 0x7FFFFFF0u / sizeof(OLECHAR);

char* BlockOf(BSTR s) { return reinterpret_cast<char*>(s) - kPrefix; }
}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT len) {
    if (len > kMaxChars) return nullptr;
    size_t bytes = static_cast<size_t>(len) * sizeof(OLECHAR);
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    uint32_t byteLen = static_cast<uint32_t>(bytes);
    std::memset(block, 0, 4);
    std::memcpy(block + 4, &byteLen, sizeof byteLen);
    BSTR s = reinterpret_cast<BSTR>(block + kPrefix);
    if (text) std::memcpy(s, text, bytes);
    else std::memset(s, 0, bytes);
    s[len] = 0;
    return s;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    size_t n = zuvo::text::WLen(text);
    if (n > kMaxChars) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(n));
}

BOOL SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return FALSE;
    BSTR copy = nullptr;
    if (text) {
        copy = SysAllocString(text);
        if (!copy) return FALSE;
    }
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

void SysFreeString(BSTR s) {
    if (s) std::free(BlockOf(s));
}

UINT SysStringByteLen(BSTR s) {
    if (!s) return 0;
    uint32_t byteLen;
    std::memcpy(&byteLen, BlockOf(s) + 4, sizeof byteLen);
    return byteLen;
}

UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }
