// What a typed read works on: the cursor over the received bytes, a
// diagnostic text that failed reads fill for the caller to log, and the
// nesting depth of the values being read.
#pragma once

#include <cstdint>

#include "CZuvoHesCursor.h"
#include "CZuvoHesName.h"
#include "HessianApi.h"

class HESSIAN_API CZuvoHesReadContext {
public:
    // Records and lists nest at most this deep. The server's records are a
    // few levels deep; the limit stops a reply of nested unknown maps or
    // lists from exhausting the stack while they are skipped.
    static constexpr int kMaxDepth = 64;

    CZuvoHesReadContext(const BYTE* data, uint32_t size);
    ~CZuvoHesReadContext();
    CZuvoHesReadContext(const CZuvoHesReadContext&) = delete;
    CZuvoHesReadContext& operator=(const CZuvoHesReadContext&) = delete;

    CZuvoHesCursor& GetCursor() { return m_cursor; }

    // Appends the text; withContext then appends ". Last chars read: '",
    // the up to 16 bytes before the read position (bytes below 32 and 127
    // shown as ".") and "'".
    void AddError(const char* text, bool withContext);
    // Appends bytes that came from outside (a received name or marker),
    // control bytes shown as ".", so the text stays one printable line.
    void AddReceived(const void* bytes, uint32_t n);
    // Appends a name of ours.
    void AddName(const CZuvoHesName& name);
    void AddFullName(const CZuvoHesName& nameSpace, const CZuvoHesName& className);

    // The diagnostic text, empty when nothing was added; NUL-terminated.
    const char* GetErrorText() const { return m_pText != nullptr ? m_pText : ""; }
    bool HasErrorText() const { return m_textLength > 0; }

    // Enters one level of nesting, or fails with ZUVO_HES_E_FORMAT (and a
    // text) when that would pass kMaxDepth; every success is paired with Leave.
    int EnterNested();
    void LeaveNested() { --m_depth; }

private:
    void Append(const char* text, uint32_t n, bool shown);

    CZuvoHesCursor m_cursor;
    char* m_pText = nullptr;
    uint32_t m_textLength = 0;
    uint32_t m_textCapacity = 0;
    int m_depth = 0;
};
