// Display names of the CCMP request types, for traces: CCMPReqStrings[type]
// is the name of that type, "Unknown" for a type without one.
#pragma once

#include "CcmpApi.h"
#include "platform/WinTypes.h"

class CCMP_API CCcmpReqStringTable {
public:
    // Types 0 to COUNT - 1 may have a name.
    static constexpr unsigned COUNT = 27;
    const WCHAR* operator[](unsigned type) const;
};

extern CCMP_API const CCcmpReqStringTable CCMPReqStrings;
