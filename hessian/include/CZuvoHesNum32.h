// 32-bit integer values ("I" and four bytes) and the narrower kinds that
// travel as them. Each kind keeps its width: it is set from a value of its
// own type (signed kinds sign-extended, unsigned kinds zero-extended) and
// reads back the low bits of whatever number arrived.
#pragma once

#include <cstdint>

#include "CZuvoHesObject.h"

class HESSIAN_API CZuvoHesNum32 : public CZuvoHesObject {
public:
    CZuvoHesNum32(int32_t value = 0) : m_value(value) {}
    int Write(CZuvoOutput& output) override;
    int Read(CZuvoHesReadContext& context) override;

    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value) { m_value = value; }

protected:
    int32_t m_value;
};

class HESSIAN_API CZuvoHesInt8 : public CZuvoHesNum32 {
public:
    CZuvoHesInt8(int8_t value = 0) : CZuvoHesNum32(value) {}
    int8_t Get() const { return static_cast<int8_t>(m_value); }
    void Set(int8_t value) { m_value = value; }
};

class HESSIAN_API CZuvoHesUInt8 : public CZuvoHesNum32 {
public:
    CZuvoHesUInt8(uint8_t value = 0) : CZuvoHesNum32(value) {}
    uint8_t Get() const { return static_cast<uint8_t>(m_value); }
    void Set(uint8_t value) { m_value = value; }
};

class HESSIAN_API CZuvoHesInt16 : public CZuvoHesNum32 {
public:
    CZuvoHesInt16(int16_t value = 0) : CZuvoHesNum32(value) {}
    int16_t Get() const { return static_cast<int16_t>(m_value); }
    void Set(int16_t value) { m_value = value; }
};

class HESSIAN_API CZuvoHesUInt16 : public CZuvoHesNum32 {
public:
    CZuvoHesUInt16(uint16_t value = 0) : CZuvoHesNum32(value) {}
    uint16_t Get() const { return static_cast<uint16_t>(m_value); }
    void Set(uint16_t value) { m_value = value; }
};

class HESSIAN_API CZuvoHesInt32 : public CZuvoHesNum32 {
public:
    CZuvoHesInt32(int32_t value = 0) : CZuvoHesNum32(value) {}
    int32_t Get() const { return m_value; }
    void Set(int32_t value) { m_value = value; }
};

class HESSIAN_API CZuvoHesUInt32 : public CZuvoHesNum32 {
public:
    CZuvoHesUInt32(uint32_t value = 0) : CZuvoHesNum32(static_cast<int32_t>(value)) {}
    uint32_t Get() const { return static_cast<uint32_t>(m_value); }
    void Set(uint32_t value) { m_value = static_cast<int32_t>(value); }
};
