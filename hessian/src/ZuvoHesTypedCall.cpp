#include "ZuvoHesTypedCall.h"

#include "CZuvoHesObject.h"
#include "CZuvoHesReadContext.h"
#include "CZuvoOutput.h"
#include "ZuvoHesStatus.h"
#include "ZuvoHesWire.h"

int WriteTypedCall(const char* method, uint32_t length, CZuvoHesObject& request, CZuvoOutput& output) {
    if (length > zuvo_hes_wire::kMaxNameLength) return ZUVO_HES_E_TOO_LONG;
    if (method == nullptr && length > 0) return ZUVO_HES_E_NOT_SUPPORTED;
    const uint32_t start = output.GetLength();
    // The typed calls carry the version bytes 0x00 0x01, in this order.
    static const BYTE kCallStart[] = {'c', 0x00, 0x01, 'm'};
    int status = output.Append(kCallStart, sizeof kCallStart);
    if (status == ZUVO_HES_OK) status = output.AppendUInt16(static_cast<uint16_t>(length));
    if (status == ZUVO_HES_OK) status = output.Append(method, length);
    if (status == ZUVO_HES_OK) status = request.Write(output);
    if (status == ZUVO_HES_OK) status = output.AppendByte('z');
    if (status != ZUVO_HES_OK) output.Truncate(start);
    return status;
}

int ReadTypedReply(CZuvoHesObject& result, CZuvoHesReadContext& context) {
    CZuvoHesCursor& cursor = context.GetCursor();
    const BYTE* p = nullptr;
    int status = cursor.Take(3, &p);
    if (status != ZUVO_HES_OK) {
        context.AddError("Could not find data, while looking for the opening 'r' and version", false);
        return status;
    }
    if (p[0] != 'r') {
        context.AddError("Expected the opening 'r', but got something else", false);
        return ZUVO_HES_E_FORMAT;
    }
    status = result.Read(context);
    if (status != ZUVO_HES_OK) return status;
    if (cursor.Take(1, &p) != ZUVO_HES_OK) {
        context.AddError("Failed to read the terminating 'z'", false);
        return ZUVO_HES_E_FORMAT;
    }
    if (*p != 'z') {
        context.AddError("Expected terminating 'z', but got something else", false);
        return ZUVO_HES_E_FORMAT;
    }
    return ZUVO_HES_OK;
}
