// A byte-array value, written in chunks of at most 65535 bytes ("b" chunks,
// then a final "B"); absent (written "N") until set.
#pragma once

#include <cstdint>

#include "CZuvoHesObject.h"
#include "platform/WinTypes.h"

class HESSIAN_API CZuvoHesBinary : public CZuvoHesObject {
public:
    CZuvoHesBinary();
    ~CZuvoHesBinary() override;
    int Write(CZuvoOutput& output) override;
    int Read(CZuvoHesReadContext& context) override;
    // true: absent and empty; false: present (empty when it was absent).
    int SetNull(bool null) override;

    // Copies count bytes; a null pointer makes the value absent, any other
    // (also with count 0) present. ZUVO_HES_E_NO_MEMORY leaves it unchanged.
    int Set(const void* bytes, uint32_t count);

    // The bytes (null when there are none) and their count.
    const BYTE* GetData() const { return m_pBytes; }
    uint32_t GetCount() const { return m_count; }

private:
    void Take(BYTE* bytes, uint32_t count);

    BYTE* m_pBytes = nullptr;
    uint32_t m_count = 0;
};
