#include "CZuvoHesNum64.h"

#include <cstring>

#include "CZuvoHesReadContext.h"
#include "CZuvoOutput.h"
#include "ZuvoHesStatus.h"
#include "ZuvoHesWire.h"

int CZuvoHesNum64::WriteTagged(CZuvoOutput& output, char tag) const {
    BYTE bytes[9];
    bytes[0] = static_cast<BYTE>(tag);
    for (int i = 0; i < 8; ++i) bytes[1 + i] = static_cast<BYTE>(static_cast<uint64_t>(m_value) >> (56 - 8 * i));
    return output.Append(bytes, sizeof bytes);
}

int CZuvoHesNum64::ReadTagged(CZuvoHesReadContext& context, char tag) {
    const BYTE* p = nullptr;
    const int status = zuvo_hes_wire::TakeOrFail(context, 9, &p, "Failed to read integer64 value");
    if (status != ZUVO_HES_OK) return status;
    if (p[0] != static_cast<BYTE>(tag)) {
        char text[] = "Expected 64 bit value (with '?') but got something else";
        *std::strchr(text, '?') = tag;
        context.AddError(text, true);
        return ZUVO_HES_E_FORMAT;
    }
    m_value = static_cast<int64_t>(zuvo_hes_wire::ReadUInt64(p + 1));
    return ZUVO_HES_OK;
}

int CZuvoHesInt64::Write(CZuvoOutput& output) { return WriteTagged(output, 'L'); }
int CZuvoHesInt64::Read(CZuvoHesReadContext& context) { return ReadTagged(context, 'L'); }

int CZuvoHesDouble::Write(CZuvoOutput& output) { return WriteTagged(output, 'D'); }
int CZuvoHesDouble::Read(CZuvoHesReadContext& context) { return ReadTagged(context, 'D'); }

double CZuvoHesDouble::Get() const {
    double value;
    std::memcpy(&value, &m_value, sizeof value);
    return value;
}

void CZuvoHesDouble::Set(double value) { std::memcpy(&m_value, &value, sizeof value); }

int CZuvoHesDate::Write(CZuvoOutput& output) { return WriteTagged(output, 'd'); }
int CZuvoHesDate::Read(CZuvoHesReadContext& context) { return ReadTagged(context, 'd'); }
