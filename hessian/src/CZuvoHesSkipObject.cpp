#include "CZuvoHesSkipObject.h"

#include "CZuvoHesBinary.h"
#include "CZuvoHesReadContext.h"
#include "CZuvoHesString.h"
#include "ZuvoHesStatus.h"
#include "ZuvoHesWire.h"

int CZuvoHesSkipObject::Read(CZuvoHesReadContext& context) {
    CZuvoHesCursor& cursor = context.GetCursor();
    const BYTE* p = nullptr;
    if (cursor.Take(1, &p) != ZUVO_HES_OK) {
        context.AddError("Cannot get variable type", false);
        return ZUVO_HES_E_NO_DATA;
    }
    const BYTE tag = *p;
    switch (tag) {
    case 'F':
    case 'N':
    case 'T': return ZUVO_HES_OK;
    case 'I': return zuvo_hes_wire::TakeOrFail(context, 4, &p, "Failed to read integer");
    case 'D':
    case 'L':
    case 'd': return zuvo_hes_wire::TakeOrFail(context, 8, &p, "Failed to read integer64 value");
    default: break;
    }
    // The temporary value reads the tag itself.
    cursor.Untake(1);
    switch (tag) {
    case 'S':
    case 's': {
        CZuvoHesString skipped;
        return skipped.Read(context);
    }
    case 'B':
    case 'b': {
        CZuvoHesBinary skipped;
        return skipped.Read(context);
    }
    case 'M': {
        CZuvoHesSkipClass skipped;
        return skipped.Read(context);
    }
    case 'V': {
        CZuvoHesSkipArray skipped;
        return skipped.Read(context);
    }
    default: break;
    }
    cursor.Take(1, &p);
    context.AddError("Cannot skip: Unknown type marker: '", false);
    context.AddReceived(&tag, 1);
    context.AddError("'", true);
    return ZUVO_HES_E_FORMAT;
}
