#include "CZuvoHesReadContext.h"

#include <cstring>
#include <new>

#include "ZuvoHesStatus.h"

namespace {

// The text grows in steps of this many bytes.
constexpr uint32_t kTextStep = 128;
// The suffix shows at most this many bytes read before the position.
constexpr uint32_t kContextBytes = 16;

char Shown(BYTE b) { return (b < 32 || b == 127) ? '.' : static_cast<char>(b); }

}  // namespace

CZuvoHesReadContext::CZuvoHesReadContext(const BYTE* data, uint32_t size) : m_cursor(data, size) {}

CZuvoHesReadContext::~CZuvoHesReadContext() { delete[] m_pText; }

// A diagnostic is best effort: when the text cannot grow, what is there stays.
void CZuvoHesReadContext::Append(const char* text, uint32_t n, bool shown) {
    if (n == 0) return;
    const uint64_t needed = static_cast<uint64_t>(m_textLength) + n + 1;
    if (needed > m_textCapacity) {
        const uint64_t capacity = (needed + kTextStep - 1) / kTextStep * kTextStep;
        if (capacity > UINT32_MAX) return;
        char* grown = new (std::nothrow) char[capacity];
        if (grown == nullptr) return;
        if (m_textLength > 0) std::memcpy(grown, m_pText, m_textLength);
        delete[] m_pText;
        m_pText = grown;
        m_textCapacity = static_cast<uint32_t>(capacity);
    }
    for (uint32_t i = 0; i < n; ++i) m_pText[m_textLength + i] = shown ? Shown(static_cast<BYTE>(text[i])) : text[i];
    m_textLength += n;
    m_pText[m_textLength] = '\0';
}

void CZuvoHesReadContext::AddError(const char* text, bool withContext) {
    if (text != nullptr) Append(text, static_cast<uint32_t>(std::strlen(text)), false);
    if (!withContext) return;
    static const char kBefore[] = ". Last chars read: '";
    Append(kBefore, sizeof kBefore - 1, false);
    const uint32_t position = m_cursor.GetPosition();
    const uint32_t n = position < kContextBytes ? position : kContextBytes;
    if (n > 0) Append(reinterpret_cast<const char*>(m_cursor.GetData() + position - n), n, true);
    Append("'", 1, false);
}

void CZuvoHesReadContext::AddReceived(const void* bytes, uint32_t n) {
    Append(static_cast<const char*>(bytes), n, true);
}

void CZuvoHesReadContext::AddName(const CZuvoHesName& name) { Append(name.text, name.length, false); }

void CZuvoHesReadContext::AddFullName(const CZuvoHesName& nameSpace, const CZuvoHesName& className) {
    if (nameSpace.length > 0) {
        AddName(nameSpace);
        Append(".", 1, false);
    }
    AddName(className);
}

int CZuvoHesReadContext::EnterNested() {
    if (m_depth >= kMaxDepth) {
        AddError("Values nested too deeply", true);
        return ZUVO_HES_E_FORMAT;
    }
    ++m_depth;
    return ZUVO_HES_OK;
}
