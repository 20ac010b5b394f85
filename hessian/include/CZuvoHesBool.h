// A boolean value: "T" or "F".
#pragma once

#include "CZuvoHesObject.h"

class HESSIAN_API CZuvoHesBool : public CZuvoHesObject {
public:
    CZuvoHesBool(bool value = false) : m_value(value) {}
    int Write(CZuvoOutput& output) override;
    int Read(CZuvoHesReadContext& context) override;

    bool Get() const { return m_value; }
    void Set(bool value) { m_value = value; }

private:
    bool m_value;
};
