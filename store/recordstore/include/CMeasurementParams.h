// The parameters of the access-point measurements: RSSI smoothing, aging and
// the cache server's address. A plain value without a lock.
#pragma once

#include "CIPAddr.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CMeasurementParams {
public:
    static constexpr DWORD DEFAULT_ALPHA_RSSI = 75;
    static constexpr DWORD DEFAULT_MAX_AGING = 50;
    static constexpr DWORD DEFAULT_CONST_RSSI_FROM_SERVER = 5;
    static constexpr DWORD DEFAULT_CONST_RSSI_LOGIN = 5;

    CMeasurementParams() = default;
    // 75, 50 and 5; the address is left as it is.
    void SetCoreValues();
    // Traces (level 2) each number that differs from its default; changes nothing.
    void Check() const;

    SHORT GetAlphaRssi() const { return m_alphaRssi; }
    void SetAlphaRssi(const SHORT& value) { m_alphaRssi = value; }
    SHORT GetNMaxAging() const { return m_maxAging; }
    void SetNMaxAging(const SHORT& value) { m_maxAging = value; }
    SHORT GetNConstRSSI() const { return m_constRssi; }
    void SetNConstRSSI(const SHORT& value) { m_constRssi = value; }
    const CIPAddr& GetCacheServerIPAddr() const { return m_cacheServer; }
    void SetCacheServerIPAddr(const CIPAddr& value) { m_cacheServer = value; }

private:
    void CheckParams(const char* name, SHORT value, DWORD defaultValue) const;

    SHORT m_alphaRssi = 0;
    SHORT m_maxAging = 0;
    SHORT m_constRssi = 0;
    CIPAddr m_cacheServer;
};
