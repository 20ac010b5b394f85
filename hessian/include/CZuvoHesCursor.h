// The read position in received bytes. Values are read through pointers
// into these bytes; nothing is copied here.
#pragma once

#include <cstdint>

#include "HessianApi.h"
#include "platform/WinTypes.h"

class HESSIAN_API CZuvoHesCursor {
public:
    CZuvoHesCursor(const BYTE* data, uint32_t size) : m_pData(data), m_size(data != nullptr ? size : 0) {}

    // Points *bytes at the next n bytes and moves past them, or
    // ZUVO_HES_E_NO_DATA (nothing moves) when fewer remain.
    int Take(uint32_t n, const BYTE** bytes);
    // Moves back by n bytes, or ZUVO_HES_E_NOTHING_THERE when fewer were taken.
    int Untake(uint32_t n);

    uint32_t GetPosition() const { return m_position; }
    uint32_t GetRemaining() const { return m_size - m_position; }
    const BYTE* GetData() const { return m_pData; }

private:
    const BYTE* m_pData;
    uint32_t m_size;
    uint32_t m_position = 0;
};
