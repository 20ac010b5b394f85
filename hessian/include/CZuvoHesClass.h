// A record: a Hessian map typed with the record's full name (namespace, ".",
// class name) whose entries are the record's named members. A record class
// holds its members as sub-objects and registers them, in wire order, in
// RegisterMembers; the table is built on the first write or read.
//
// Writing follows the table's order. Reading matches members by name in any
// order; a member that does not arrive becomes absent (numbers keep their
// value), and a member of an unknown name is skipped.
#pragma once

#include "CZuvoHesName.h"
#include "CZuvoHesObject.h"

class HESSIAN_API CZuvoHesClass : public CZuvoHesObject {
public:
    CZuvoHesClass() = default;
    ~CZuvoHesClass() override;

    int Write(CZuvoOutput& output) override;
    int Read(CZuvoHesReadContext& context) override;
    // Marks the record absent or present; its members keep their values.
    int SetNull(bool null) override;

    virtual CZuvoHesName GetNamespace() const = 0;
    virtual CZuvoHesName GetClassName() const = 0;
    // "S", the name's length and the name, then the member's encoding, for
    // each member in table order.
    virtual int WriteMembers(CZuvoOutput& output);
    // Calls AddMember for each member in wire order; a derived record calls
    // its base's first. ZUVO_HES_E_NOT_SUPPORTED here.
    virtual int RegisterMembers();

    // Appends to the member table, which does not own the member (a
    // sub-object of the record). ZUVO_HES_E_NO_MEMORY when it cannot grow.
    int AddMember(const CZuvoHesName& name, CZuvoHesObject* member);

protected:
    // The type name of a received map must match the record's exactly;
    // false only for the record that skips unknown maps.
    bool m_bCheckType = true;

private:
    struct SMember;
    int EnsureMembers();
    int ReadMembers(CZuvoHesReadContext& context);

    SMember* m_pHead = nullptr;
    SMember* m_pTail = nullptr;
};
