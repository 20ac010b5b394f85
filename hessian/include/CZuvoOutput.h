// The growable byte buffer that typed values are written into.
#pragma once

#include <cstdint>

#include "HessianApi.h"
#include "platform/WinTypes.h"

class HESSIAN_API CZuvoOutput {
public:
    // The buffer grows by whole steps of growthStep bytes (the engine uses 512).
    explicit CZuvoOutput(uint32_t growthStep = 512);
    ~CZuvoOutput();
    CZuvoOutput(const CZuvoOutput&) = delete;
    CZuvoOutput& operator=(const CZuvoOutput&) = delete;

    // ZUVO_HES_E_NO_MEMORY when the buffer cannot grow; nothing is appended then.
    int Append(const void* bytes, uint32_t n);
    int AppendByte(BYTE b);
    // Big-endian numbers, as every length and value of the protocol.
    int AppendUInt16(uint16_t v);
    int AppendUInt32(uint32_t v);
    int AppendUInt64(uint64_t v);

    uint32_t GetLength() const { return m_length; }
    // The bytes written; null before the first byte.
    const BYTE* GetData() const { return m_pData; }
    // Sets the length back to n; ZUVO_HES_E_TOO_LONG when n is beyond the end.
    int Truncate(uint32_t n);

private:
    int Reserve(uint32_t n);

    BYTE* m_pData = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_length = 0;
    uint32_t m_growthStep;
};
