#include "CZuvoOutput.h"

#include <cstring>
#include <new>

#include "ZuvoHesStatus.h"

CZuvoOutput::CZuvoOutput(uint32_t growthStep) : m_growthStep(growthStep > 0 ? growthStep : 1) {}

CZuvoOutput::~CZuvoOutput() { delete[] m_pData; }

// The free space grows by whole steps until n bytes fit; the bytes move to
// a new buffer of the length plus that free space.
int CZuvoOutput::Reserve(uint32_t n) {
    const uint64_t free = m_capacity - m_length;
    if (free >= n) return ZUVO_HES_OK;
    const uint64_t steps = (n - free + m_growthStep - 1) / m_growthStep;
    const uint64_t capacity = m_length + free + steps * m_growthStep;
    if (capacity > UINT32_MAX) return ZUVO_HES_E_NO_MEMORY;
    BYTE* data = new (std::nothrow) BYTE[capacity];
    if (data == nullptr) return ZUVO_HES_E_NO_MEMORY;
    if (m_length > 0) std::memcpy(data, m_pData, m_length);
    delete[] m_pData;
    m_pData = data;
    m_capacity = static_cast<uint32_t>(capacity);
    return ZUVO_HES_OK;
}

int CZuvoOutput::Append(const void* bytes, uint32_t n) {
    if (n == 0) return ZUVO_HES_OK;
    const int status = Reserve(n);
    if (status != ZUVO_HES_OK) return status;
    std::memcpy(m_pData + m_length, bytes, n);
    m_length += n;
    return ZUVO_HES_OK;
}

int CZuvoOutput::AppendByte(BYTE b) { return Append(&b, 1); }

int CZuvoOutput::AppendUInt16(uint16_t v) {
    const BYTE b[2] = {static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)};
    return Append(b, 2);
}

int CZuvoOutput::AppendUInt32(uint32_t v) {
    const BYTE b[4] = {static_cast<BYTE>(v >> 24), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8),
                       static_cast<BYTE>(v)};
    return Append(b, 4);
}

int CZuvoOutput::AppendUInt64(uint64_t v) {
    BYTE b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<BYTE>(v >> (56 - 8 * i));
    return Append(b, 8);
}

int CZuvoOutput::Truncate(uint32_t n) {
    if (n > m_length) return ZUVO_HES_E_TOO_LONG;
    m_length = n;
    return ZUVO_HES_OK;
}
