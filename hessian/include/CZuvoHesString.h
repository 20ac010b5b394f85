// A text value: UTF-16 units, written as UTF-8 in chunks of at most 65535
// units ("s" chunks, then a final "S"); absent (written "N") until set.
// Only units of the Basic Multilingual Plane travel: a surrogate unit cannot
// be written, and a 4-byte UTF-8 sequence cannot be read.
#pragma once

#include <cstdint>

#include "CZuvoHesObject.h"
#include "platform/WinTypes.h"

class HESSIAN_API CZuvoHesString : public CZuvoHesObject {
public:
    CZuvoHesString();
    ~CZuvoHesString() override;
    int Write(CZuvoOutput& output) override;
    int Read(CZuvoHesReadContext& context) override;
    // true: absent and empty; false: present (empty when it was absent).
    int SetNull(bool null) override;

    // Copies count units; a null pointer makes the value absent, any other
    // (also with count 0) present. ZUVO_HES_E_NO_MEMORY leaves it unchanged.
    int Set(const WCHAR* units, uint32_t count);
    // Each byte of the 8-bit text becomes the unit of the same value.
    int SetAnsi(const char* text, uint32_t length);

    // The units (not NUL-terminated; null when there are none) and their count.
    const WCHAR* GetData() const { return m_pUnits; }
    uint32_t GetCount() const { return m_count; }

private:
    void Take(WCHAR* units, uint32_t count);

    WCHAR* m_pUnits = nullptr;
    uint32_t m_count = 0;
};
