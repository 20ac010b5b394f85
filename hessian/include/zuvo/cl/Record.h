// The base of the service's records: every one travels as a map typed
// "zuvo.cl." and its class name, and lists of them as "[zuvo.cl." and the
// item's class name. A record class adds its class-wide sm_className, its
// members as public sub-objects named as on the wire, and RegisterMembers.
#pragma once

#include <initializer_list>

#include "CZuvoHesArray.h"
#include "CZuvoHesBinary.h"
#include "CZuvoHesClass.h"
#include "CZuvoHesNum32.h"
#include "CZuvoHesNum64.h"
#include "CZuvoHesString.h"
#include "HessianApi.h"

namespace zuvo::cl {

class HESSIAN_API Record : public CZuvoHesClass {
public:
    static constexpr CZuvoHesName sm_namespace{"zuvo.cl"};
    CZuvoHesName GetNamespace() const override { return sm_namespace; }

protected:
    struct SMemberEntry {
        CZuvoHesName name;
        CZuvoHesObject* member;
    };
    // Registers the members in the order given (the wire order); stops at
    // the first failure and returns its status.
    int AddMembers(std::initializer_list<SMemberEntry> members) {
        for (const SMemberEntry& entry : members) {
            const int status = AddMember(entry.name, entry.member);
            if (status != ZUVO_HES_OK) return status;
        }
        return ZUVO_HES_OK;
    }
};

}  // namespace zuvo::cl
