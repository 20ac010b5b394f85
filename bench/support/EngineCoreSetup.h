// The set-up the engine core's benchmarks share: access points of a scan,
// and the core started with nothing of the outside world in reach and no
// access point ageing out while a benchmark runs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CMeasurementParams.h"
#include "CRuntimeDatabase.h"
#include "CZuvoEngInt.h"
#include "SAPInfo.h"
#include "OutsideHosts.h"

namespace zuvo::bench {

// The i-th access point of a scan: 997 names, a BSSID of its own for each i
// below 2^24, a spread of signal levels and every fourth one encrypted.
inline SWiFiApInfo ScanEntry(unsigned i) {
    SWiFiApInfo e;
    const std::string ssid = "net" + std::to_string(i % 997);
    std::memcpy(e.m_ssid, ssid.data(), ssid.size());
    e.m_bssid[0] = 0x02;
    e.m_bssid[3] = static_cast<unsigned char>(i >> 16);
    e.m_bssid[4] = static_cast<unsigned char>(i >> 8);
    e.m_bssid[5] = static_cast<unsigned char>(i);
    e.m_rssi = -40 - static_cast<int>(i % 40);
    e.m_encType = i % 4 == 0 ? ENC_TYPE_AES : ENC_TYPE_NONE;
    return e;
}

// The engine core, started for the program.
inline zuvo::zuvoeng::CZuvoEngInt& StartEngineCore() {
    // Nothing of the outside world is reached from here.
    for (const char* name : kOutsideHosts) setenv((std::string("ZUVO_HOST_") + name).c_str(), kNowhere, 1);
    zuvo::zuvoeng::CZuvoEngInt& core = zuvo::zuvoeng::CZuvoEngInt::GetInstance();
    if (!core.IsStarted()) std::fprintf(stderr, "the engine core did not start\n");
    CMeasurementParams params;
    params.SetCoreValues();
    params.SetNMaxAging(1000);  // nothing ages out while the benchmark runs
    CRuntimeDatabase::GetInstance().SetMeasurementParams(params, false);
    return core;
}

}  // namespace zuvo::bench
