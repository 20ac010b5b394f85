// The base of every typed Hessian value: a value writes itself into a
// CZuvoOutput and reads itself from a read context, and returns a status
// (ZuvoHesStatus.h) instead of throwing.
#pragma once

#include "HessianApi.h"

class CZuvoOutput;
class CZuvoHesReadContext;

class HESSIAN_API CZuvoHesObject {
public:
    CZuvoHesObject() = default;
    virtual ~CZuvoHesObject();
    // Records point at their members; a copy would point at another
    // object's members, so values are never copied.
    CZuvoHesObject(const CZuvoHesObject&) = delete;
    CZuvoHesObject& operator=(const CZuvoHesObject&) = delete;

    // All three are ZUVO_HES_E_NOT_SUPPORTED unless a kind provides them.
    virtual int Write(CZuvoOutput& output);
    virtual int Read(CZuvoHesReadContext& context);
    // A null value is absent and is written as Hessian null. Numbers and
    // booleans are always present and refuse this.
    virtual int SetNull(bool null);

    bool IsNull() const { return m_bNull; }

protected:
    bool m_bNull = false;
};
