#include "ZuvoHesWire.h"

#include <cstring>

#include "ZuvoHesStatus.h"

namespace zuvo_hes_wire {

int AppendTypeName(CZuvoOutput& output, const CZuvoHesName& ns, const CZuvoHesName& cls, bool list) {
    const uint64_t length = static_cast<uint64_t>(list ? 1 : 0) + (ns.length > 0 ? ns.length + 1ull : 0ull) +
                            cls.length;
    if (length > kMaxNameLength) return ZUVO_HES_E_TOO_LONG;
    int status = output.AppendByte('t');
    if (status == ZUVO_HES_OK) status = output.AppendUInt16(static_cast<uint16_t>(length));
    if (status == ZUVO_HES_OK && list) status = output.AppendByte('[');
    if (status == ZUVO_HES_OK && ns.length > 0) {
        status = output.Append(ns.text, ns.length);
        if (status == ZUVO_HES_OK) status = output.AppendByte('.');
    }
    if (status == ZUVO_HES_OK) status = output.Append(cls.text, cls.length);
    return status;
}

bool FullNameEquals(const BYTE* bytes, uint32_t n, const CZuvoHesName& ns, const CZuvoHesName& cls) {
    if (n != TypeNameLength(ns, cls, false)) return false;
    if (ns.length > 0) {
        if (std::memcmp(bytes, ns.text, ns.length) != 0 || bytes[ns.length] != '.') return false;
        bytes += ns.length + 1;
    }
    return cls.length == 0 || std::memcmp(bytes, cls.text, cls.length) == 0;
}

}  // namespace zuvo_hes_wire
