// The values with which a reader passes over what it does not know: one
// value of any kind, a map of any type whose members are all skipped, and a
// list of any item type whose items are all skipped.
#pragma once

#include "CZuvoHesArray.h"
#include "CZuvoHesClass.h"
#include "CZuvoHesObject.h"

class CZuvoHesSkipObject : public CZuvoHesObject {
public:
    static constexpr CZuvoHesName sm_namespace{};
    static constexpr CZuvoHesName sm_className{};

    // Reads one value of any kind the protocol's records carry and keeps nothing.
    int Read(CZuvoHesReadContext& context) override;
};

class CZuvoHesSkipClass : public CZuvoHesClass {
public:
    CZuvoHesSkipClass() { m_bCheckType = false; }
    CZuvoHesName GetNamespace() const override { return {}; }
    CZuvoHesName GetClassName() const override { return {}; }
    int RegisterMembers() override { return 0; }
};

class CZuvoHesSkipArray : public CZuvoHesArray<CZuvoHesSkipObject> {
public:
    CZuvoHesSkipArray() { m_bCheckType = false; }
};
