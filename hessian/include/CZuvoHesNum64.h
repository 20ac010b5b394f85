// 64-bit values: integers ('L'), IEEE doubles ("D") and dates ("d",
// milliseconds since 1970), each an eight-byte big-endian number after its
// tag.
#pragma once

#include <cstdint>

#include "CZuvoHesObject.h"

class HESSIAN_API CZuvoHesNum64 : public CZuvoHesObject {
public:
    CZuvoHesNum64(int64_t value = 0) : m_value(value) {}

protected:
    // The common read: the tag and eight bytes.
    int ReadTagged(CZuvoHesReadContext& context, char tag);
    int WriteTagged(CZuvoOutput& output, char tag) const;

    int64_t m_value;
};

class HESSIAN_API CZuvoHesInt64 : public CZuvoHesNum64 {
public:
    CZuvoHesInt64(int64_t value = 0) : CZuvoHesNum64(value) {}
    int Write(CZuvoOutput& output) override;
    int Read(CZuvoHesReadContext& context) override;

    int64_t Get() const { return m_value; }
    void Set(int64_t value) { m_value = value; }
};

class HESSIAN_API CZuvoHesUInt64 : public CZuvoHesInt64 {
public:
    CZuvoHesUInt64(uint64_t value = 0) : CZuvoHesInt64(static_cast<int64_t>(value)) {}
    uint64_t Get() const { return static_cast<uint64_t>(m_value); }
    void Set(uint64_t value) { m_value = static_cast<int64_t>(value); }
};

class HESSIAN_API CZuvoHesDouble : public CZuvoHesNum64 {
public:
    CZuvoHesDouble(double value = 0.0) { Set(value); }
    int Write(CZuvoOutput& output) override;
    int Read(CZuvoHesReadContext& context) override;

    double Get() const;
    void Set(double value);
};

class HESSIAN_API CZuvoHesDate : public CZuvoHesNum64 {
public:
    CZuvoHesDate(int64_t millisSince1970 = 0) : CZuvoHesNum64(millisSince1970) {}
    int Write(CZuvoOutput& output) override;
    int Read(CZuvoHesReadContext& context) override;

    int64_t Get() const { return m_value; }
    void Set(int64_t millisSince1970) { m_value = millisSince1970; }
};
