#include "CZuvoHesNum32.h"

#include "CZuvoHesReadContext.h"
#include "CZuvoOutput.h"
#include "ZuvoHesStatus.h"
#include "ZuvoHesWire.h"

int CZuvoHesNum32::Write(CZuvoOutput& output) {
    const BYTE bytes[5] = {'I', static_cast<BYTE>(static_cast<uint32_t>(m_value) >> 24),
                           static_cast<BYTE>(static_cast<uint32_t>(m_value) >> 16),
                           static_cast<BYTE>(static_cast<uint32_t>(m_value) >> 8), static_cast<BYTE>(m_value)};
    return output.Append(bytes, sizeof bytes);
}

int CZuvoHesNum32::Read(CZuvoHesReadContext& context) {
    const BYTE* p = nullptr;
    const int status = zuvo_hes_wire::TakeOrFail(context, 5, &p, "Failed to read integer");
    if (status != ZUVO_HES_OK) return status;
    if (p[0] != 'I') {
        context.AddError("Expected integer ('I'), but got something else", true);
        return ZUVO_HES_E_FORMAT;
    }
    m_value = static_cast<int32_t>(zuvo_hes_wire::ReadUInt32(p + 1));
    return ZUVO_HES_OK;
}
