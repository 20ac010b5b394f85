#include "CZuvoHesBool.h"

#include "CZuvoHesReadContext.h"
#include "CZuvoOutput.h"
#include "ZuvoHesStatus.h"
#include "ZuvoHesWire.h"

int CZuvoHesBool::Write(CZuvoOutput& output) { return output.AppendByte(m_value ? 'T' : 'F'); }

int CZuvoHesBool::Read(CZuvoHesReadContext& context) {
    const BYTE* p = nullptr;
    const int status = zuvo_hes_wire::TakeOrFail(context, 1, &p, "Failed to read boolean");
    if (status != ZUVO_HES_OK) return status;
    if (*p != 'T' && *p != 'F') {
        context.AddError("Expected boolean ('T' or 'F') but got something else", true);
        return ZUVO_HES_E_FORMAT;
    }
    m_value = *p == 'T';
    return ZUVO_HES_OK;
}
