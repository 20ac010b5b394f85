// The network profile: how the engine's server transactions and periodic
// work are timed. A plain value without a lock.
#pragma once

#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CNetProf {
public:
    // The core values, which the server's profile is compared against.
    static constexpr SHORT CORE_CCMP_RETRIES = 10;
    static constexpr SHORT CORE_CCMP_TIMEOUT = 20000;
    static constexpr DWORD CORE_TOPOLOGY_FREQUENCY = 180000;
    static constexpr DWORD CORE_SCAN_FREQUENCY = 10000;
    static constexpr SHORT CORE_MAX_TOPOLOGY_RESULTS = 200;

    CNetProf() = default;
    // Retries 10, CCMP time-out from the debug ini ("NetworkProfile" /
    // "CcmpTimeout", default 20000), topology every 180 s, scans every 10 s,
    // at most 200 topology results.
    void SetCoreValues();
    // Clamps each field into its range: retries 2-20, CCMP time-out
    // 5000-20000 ms, topology frequency 90-540 s, scan frequency 10-30 s,
    // results at most 200.
    void ValidateData();

    SHORT GetCcmpRetries() const { return m_ccmpRetries; }
    void SetCcmpRetries(const SHORT& value) { m_ccmpRetries = value; }
    SHORT GetCcmpTimeout() const { return m_ccmpTimeout; }
    void SetCcmpTimeout(const SHORT& value) { m_ccmpTimeout = value; }
    DWORD GetTopologyFrequency() const { return m_topologyFrequency; }
    void SetTopologyFrequency(const DWORD& value) { m_topologyFrequency = value; }
    DWORD GetScanFrequency() const { return m_scanFrequency; }
    void SetScanFrequency(const DWORD& value) { m_scanFrequency = value; }
    SHORT GetMaxTopologyResults() const { return m_maxTopologyResults; }
    void SetMaxTopologyResults(const SHORT& value) { m_maxTopologyResults = value; }

private:
    SHORT m_ccmpRetries = CORE_CCMP_RETRIES;
    SHORT m_ccmpTimeout = 0;
    DWORD m_topologyFrequency = 0;
    DWORD m_scanFrequency = 0;
    SHORT m_maxTopologyResults = 0;
};
