// The engine's status as the benchmarks' echo servers answer it: every field
// present, so that the echo's reply has the size and shape of the real one.
#pragma once

#include "zuvoeng/ZuvoEngValues.h"

namespace zuvo::bench {

inline zuvo::zuvoeng::CZuvoStatus FullStatus() {
    zuvo::zuvoeng::CZuvoStatus status;
    status.SetAdapterEnabled(true);
    status.SetOtherWifiManager(false);
    status.SetWifiServiceStarted(true);
    status.SetLanConnected(false);
    status.SetWifiServiceEnabled(true);
    status.SetInternetConnected(false);
    status.SetMeasuredInternet(false);
    status.SetMeasuredBw(false);
    status.SetErrorCode(zuvo::zuvoeng::ERROR_CODE_NONE);
    status.SetDhcpServiceStarted(true);
    status.SetHotspotGate(false);
    status.SetPremiumUser(false);
    return status;
}

}  // namespace zuvo::bench
