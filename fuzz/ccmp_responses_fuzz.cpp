// CCMP responses arrive from the service's servers: each of the Ccmp
// library's five responses decodes and verifies every input the way the
// engine does (DeSerialize with a one-byte count, then VerifyData). Nothing
// may read outside the bytes, a refused decode never verifies, and a
// verified response's getters read only what it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CCcmpAccessRes.h"
#include "CCcmpConnReportRes.h"
#include "CCcmpLogFileReportRes.h"
#include "CCcmpLoginRes.h"
#include "CCcmpPassRetRes.h"

namespace {

bool Decode(CSrvRes& res, unsigned type, const uint8_t* data, size_t size) {
    res.SetMsgId(type);
    const bool decoded = res.DeSerialize(data, static_cast<unsigned>(size), 8);
    const bool verified = res.VerifyData();
    if (verified && !decoded) std::abort();  // a refused response keeps nothing to verify
    return verified;
}

volatile uint32_t g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFF) return 0;
    {
        CCcmpAccessRes res;
        if (Decode(res, 8, data, size)) g_sink = static_cast<ULONG>(res.GetIPAddr());
    }
    {
        CCcmpLoginRes res;
        if (Decode(res, 9, data, size)) {
            g_sink = res.GetSessionID() ^ res.GetCNUID() ^ static_cast<ULONG>(res.GetCommSrvIPAddr()) ^
                     static_cast<ULONG>(res.GetAppSrvIPAddr()) ^ static_cast<ULONG>(res.GetSysLogSvrIPAddr());
            // A known user's reply holds everything the login stores.
            if (res.IsValidUser() && res.GetSameIENumber(34) != 1) std::abort();
        }
    }
    {
        CCcmpPassRetRes res;
        if (Decode(res, 10, data, size)) g_sink = res.IsValidUser();
    }
    {
        CCcmpConnReportRes res;
        Decode(res, 13, data, size);
    }
    {
        CCcmpLogFileReportRes res;
        Decode(res, 3, data, size);
    }
    return 0;
}
