// Shared helpers of the access-point database tests: fresh databases, scan
// entries and profiles.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CAPDatabase.h"
#include "CMeasurementParams.h"
#include "CRuntimeDatabase.h"

// Reaches into CAPDatabase for the tests. Make() calls new inside this class, so the constructor
// need be accessible only here; std::make_unique would call it from library code.
class CAPDatabaseProbe {
public:
    static std::unique_ptr<CAPDatabase> Make() { return std::unique_ptr<CAPDatabase>(new CAPDatabase()); }
    static void CreateAutoConnectList(CAPDatabase& db) { db.CreateAutoConnectList(); }
    static void SetSameSettingForMultipleSsid(CAPDatabase& db, SAPInfo* record, bool fromServer) {
        db.SetSameSettingForMultipleSsid(record, fromServer);
    }
    static void ValidateReservedData(CAPDatabase& db, CTopologyBasic& basic) { db.ValidateReservedData(basic); }
    static bool AutoConnectOrder(const SAPInfo* a, const SAPInfo* b) { return CAPDatabase::AutoConnectOrder(a, b); }
    // Counts records that have left the map but are not freed yet; tests scan a few more times and
    // expect 0.
    static size_t Retired(const CAPDatabase& db) { return db.m_retired.size(); }
};

namespace apdb {

// The measurement parameters the engine configures at start (alpha 75,
// maximum aging 50, constant-RSSI count 5).
inline void UseCoreMeasurementParams() {
    // The parameters live in a process-wide singleton and outlast a test, so a fixture calls this
    // again to undo an earlier test's maximum aging.
    CMeasurementParams params;
    params.SetCoreValues();
    CRuntimeDatabase::GetInstance().SetMeasurementParams(params, false);
}

// The first five bytes are fixed, so the last byte alone decides both identity and BSSID order.
inline CMacAddr Mac(unsigned char last) {
    CMacAddr mac;
    mac.SetMacAddress(0x00, 0x1a, 0x2b, 0x3c, 0x4d, last);
    return mac;
}

inline CSsid Ssid(const std::string& name) {
    CSsid ssid;
    ssid.FromStdString(name);
    return ssid;
}

inline SWiFiApInfo Entry(unsigned char last, const std::string& ssid, int rssi, EEncType enc = ENC_TYPE_NONE,
                         ERouterType band = ROUTER_TYPE_INFRASTRUCTURE) {
    SWiFiApInfo e;
    // Copies at most 32 bytes and writes no terminator; an empty name copies nothing.
    std::memcpy(e.m_ssid, ssid.data(), ssid.size() < 32 ? ssid.size() : 32);
    const CMacAddr mac = Mac(last);
    std::memcpy(e.m_bssid, static_cast<const unsigned char(&)[6]>(mac), 6);
    e.m_rssi = rssi;
    e.m_encType = enc;
    e.m_routerType = band;
    // The authentication mode follows from the cipher: any cipher but ENC_TYPE_NONE, WEP included,
    // gives AUTH_MODE_RSNA_PSK.
    e.m_authMode = enc == ENC_TYPE_NONE ? AUTH_MODE_OPEN : AUTH_MODE_RSNA_PSK;
    return e;
}

inline SProfileName Profile(const std::string& ssid, EEncType enc) {
    SProfileName p;
    std::memcpy(p.m_ssid, ssid.data(), ssid.size() < 32 ? ssid.size() : 32);
    p.m_ssidLength = static_cast<uint32_t>(ssid.size());
    p.m_encType = enc;
    return p;
}

}  // namespace apdb
