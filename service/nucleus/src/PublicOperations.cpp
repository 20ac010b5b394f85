// The public operations: connection requests handed to the engine, the two
// settings stored at once, and the queries of the engine's state.
//
// An access point found by a lookup is read under CAPInfoMapLocker from the
// lookup until its record is built: the knowledge base keeps a record that
// left its map readable for only a few scan merges, and a call thread may be
// slower than that. The knowledge base's lock is re-entrant, so the lookups
// inside take it again.
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "CA2CMsg.h"
#include "CA2CSelAPConReq.h"
#include "CAPDatabase.h"
#include "CClientSessions.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CDrvResource.h"
#include "CMachineProperty.h"
#include "CProviderAutoLoginData.h"
#include "CRuntimeDatabase.h"
#include "CZuvoEngInt.h"
#include "EngineCall.h"
#include "NRegEntries.h"
#include "NucleusTrace.h"
#include "SAPInfo.h"
#include "ZuvoEngUtils.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace zuvo::zuvoeng {

namespace {

// Longest network name, in bytes.
constexpr size_t kMaxSsidBytes = 32;
// A BSSID text: 12 hexadecimal digits without separators.
constexpr size_t kBssidChars = 12;
// The engine's version as the public interface reports it.
constexpr int32_t kVersion = 3930;
const char* const kVersionText = "3.9.3.0";
// The machine value that makes the engine start in idle mode (1).
const WCHAR* const kStartupModeValue = u"Startup Mode";

// The extended driver status bits this interface reports.
constexpr LONG kAdapterNotEnabled = 0x01;
constexpr LONG kWifiServiceNotStarted = 0x02;
constexpr LONG kOtherWifiManager = 0x04;
constexpr LONG kWifiServiceNotEnabled = 0x08;
constexpr LONG kDhcpNotStarted = 0x10;

::CSsid StoreSsid(const std::string& name) {
    ::CSsid ssid;
    ssid.assign(name.data(), static_cast<unsigned>(name.size()));
    return ssid;
}

// Whether a name fits a network name; traces 809 when not.
bool SsidFits(const std::string& name) {
    if (name.size() <= kMaxSsidBytes) return true;
    CORE_TRACE(LOG_LEVEL_ERROR, trace::NAME_TOO_LONG, "%s|%d|", name.c_str(), static_cast<int>(kMaxSsidBytes));
    return false;
}

// Parses a BSSID text of 12 characters; traces 813 for any other length.
bool ParseBssid(const std::string& text, CMacAddr& mac) {
    if (text.size() != kBssidChars) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::BSSID_NOT_12, "%s|%d|", text.c_str(), static_cast<int>(kBssidChars));
        return false;
    }
    mac.FromStdString(text);
    return true;
}

// Posts a request without payload; traces 802 when it was not posted.
bool Post(EA2CMsgType type) {
    if (utils::NotifyCore(type, nullptr)) return true;
    CORE_TRACE(LOG_LEVEL_ERROR, trace::NOT_POSTED, "%d|%d|", static_cast<int>(type), 1);
    return false;
}

// Checks the key against ap and posts request 104 for it. ap is read under
// the caller's CAPInfoMapLocker.
bool RequestConnection(SAPInfo* ap, const std::u16string& key) {
    if (!utils::CheckEncKey(ap, key)) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::KEY_REFUSED, "");
        return false;
    }
    auto* payload = new (std::nothrow) CA2CSelAPConReq(ap->MacAddress());
    if (!payload) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::NO_PAYLOAD, "%s|", "CA2CSelAPConReq");
        return false;
    }
    // Once posted the payload is the GUI Core API's, which deletes it.
    if (utils::NotifyCore(A2C_SelAPConReq, payload)) return true;
    CORE_TRACE(LOG_LEVEL_ERROR, trace::NOT_POSTED, "%d|%d|", static_cast<int>(A2C_SelAPConReq), 1);
    delete payload;
    return false;
}

// The record of ap for the session; traces 814 when there is none.
bool Describe(const SAPInfo* ap, const std::string& sessionKey, CApInfo* out) {
    if (utils::CreateApInfo(ap, out, CClientSessions::GetInstance().ReadsNetworkKeys(sessionKey))) return true;
    CORE_TRACE(LOG_LEVEL_ERROR, trace::NO_AP_RECORD, "");
    return false;
}

// Whether ap's class is one that GetSeenApList keeps for the type.
bool KeptFor(EAP_TYPE type, const SAPInfo* ap) {
    if (type == AP_TYPE_NONE) return true;
    if (type != AP_TYPE_VERIFIED && type != AP_TYPE_REQUIRE_SIGN_IN) return false;
    EApInfo info = ::AP_INFO_NONE;
    CAPDatabase::GetInstance().GetApCategory(ap, nullptr, &info, nullptr, nullptr, nullptr);
    if (type == AP_TYPE_VERIFIED)
        return info == ::AP_INFO_AVAILABLE || info == ::AP_INFO_AVAILABLE_SECURED || info == ::AP_INFO_AVAILABLE_PORTAL;
    return info == ::AP_INFO_PORTAL;
}

}  // namespace

// The shared hold of one operation (see CZuvoEngInt.h), the common
// pattern's check, and a refusal's trace.
#define ZUVO_NUCLEUS_ADMIT(name, in, out) \
    CCall call(*this);                    \
    if (!Admit(name, call.Started(), (in).GetIntKey(), out, false)) return false

bool CZuvoEngInt::ConnectBySsid(const CSsid& in, CErrorCode* out) {
    ZUVO_NUCLEUS_ADMIT("ConnectBySsid", in, out);
    const std::string& name = in.GetSsid();
    if (!SsidFits(name)) return false;
    CAPInfoMapLocker locker;
    SAPInfo* ap = CAPDatabase::GetInstance().GetAPBySSID(StoreSsid(name));
    if (!ap) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::NO_SUCH_AP, "%s|", name.c_str());
        return false;
    }
    return RequestConnection(ap, in.GetEncKey());
}

bool CZuvoEngInt::ConnectByBssid(const CBssid& in, CErrorCode* out) {
    ZUVO_NUCLEUS_ADMIT("ConnectByBssid", in, out);
    CMacAddr mac;
    if (!ParseBssid(in.GetBssid(), mac)) return false;
    CAPInfoMapLocker locker;
    SAPInfo* ap = CAPDatabase::GetInstance().GetAPByMacAddr(mac, true);
    if (!ap) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::NO_SUCH_AP, "%s|", in.GetBssid().c_str());
        return false;
    }
    return RequestConnection(ap, in.GetEncKey());
}

bool CZuvoEngInt::Connect(const CIntKey& in, CErrorCode* out) {
    ZUVO_NUCLEUS_ADMIT("Connect", in, out);
    return Post(A2C_ConnectReq);
}

bool CZuvoEngInt::ActivateManualMode(const CIntKey& in, CErrorCode* out) {
    ZUVO_NUCLEUS_ADMIT("ActivateManualMode", in, out);
    return Post(A2C_ManualModeReq);
}

bool CZuvoEngInt::Disconnect(const CIntKey& in, CErrorCode* out) {
    ZUVO_NUCLEUS_ADMIT("Disconnect", in, out);
    return Post(A2C_DisconnectReq);
}

bool CZuvoEngInt::SetIdleMode(const CIntKey& in, CErrorCode* out) {
    ZUVO_NUCLEUS_ADMIT("SetIdleMode", in, out);
    return Post(A2C_IdleModeReq);
}

bool CZuvoEngInt::SetLogs(const CState& in, CErrorCode* out) {
    ZUVO_NUCLEUS_ADMIT("SetLogs", in, out);
    // The flag travels as the payload's value: non-null turns tracing on.
    void* flag = in.GetState() ? reinterpret_cast<void*>(uintptr_t{1}) : nullptr;
    if (utils::NotifyCore(A2C_SetLogsReq, flag)) return true;
    CORE_TRACE(LOG_LEVEL_ERROR, trace::NOT_POSTED, "%d|%d|", static_cast<int>(A2C_SetLogsReq), 0);
    return false;
}

bool CZuvoEngInt::IgnoreOtherWifiManager(const CState& in, CErrorCode* out) {
    ZUVO_NUCLEUS_ADMIT("IgnoreOtherWifiManager", in, out);
    CRuntimeDatabase::GetInstance().SetIgnoreOtherWifiManager(in.GetState());
    return true;
}

bool CZuvoEngInt::GetZuvoStatus(const CIntKey& in, CZuvoStatus* out) {
    ZUVO_NUCLEUS_ADMIT("GetZuvoStatus", in, out);
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    const LONG driver = runtime.GetDriverStatusExt();
    out->SetAdapterEnabled((driver & kAdapterNotEnabled) == 0);
    out->SetWifiServiceStarted((driver & kWifiServiceNotStarted) == 0);
    out->SetOtherWifiManager((driver & kOtherWifiManager) != 0);
    out->SetWifiServiceEnabled((driver & kWifiServiceNotEnabled) == 0);
    out->SetDhcpServiceStarted((driver & kDhcpNotStarted) == 0);
    out->SetLanConnected(runtime.IsLanConnected());
    CDetectionManager& detection = CDetectionManager::GetInstance();
    out->SetInternetConnected(detection.IsInternet());
    out->SetMeasuredInternet(detection.IsMeasuredInternet());
    out->SetMeasuredBw(detection.IsMeasuredBW());
    out->SetHotspotGate(detection.IsHotspotGate());
    out->SetPremiumUser(CProviderAutoLoginData::GetInstance().IsPremiumUser());
    return true;
}

bool CZuvoEngInt::GetApInfoBySsid(const CSsid& in, CApInfo* out) {
    ZUVO_NUCLEUS_ADMIT("GetApInfoBySsid", in, out);
    const std::string& name = in.GetSsid();
    if (!SsidFits(name)) return false;
    CAPInfoMapLocker locker;
    return Describe(CAPDatabase::GetInstance().GetAPBySSID(StoreSsid(name)), in.GetIntKey(), out);
}

bool CZuvoEngInt::GetApInfoByBssid(const CBssid& in, CApInfo* out) {
    ZUVO_NUCLEUS_ADMIT("GetApInfoByBssid", in, out);
    CMacAddr mac;
    if (!ParseBssid(in.GetBssid(), mac)) return false;
    CAPInfoMapLocker locker;
    return Describe(CAPDatabase::GetInstance().GetAPByMacAddr(mac, true), in.GetIntKey(), out);
}

bool CZuvoEngInt::GetConnectedAp(const CIntKey& in, CApInfo* out) {
    ZUVO_NUCLEUS_ADMIT("GetConnectedAp", in, out);
    CAPInfoMapLocker locker;
    return Describe(CDatabaseManager::GetInstance().GetDefaultAP(), in.GetIntKey(), out);
}

bool CZuvoEngInt::GetManualAp(const CIntKey& in, CApInfo* out) {
    ZUVO_NUCLEUS_ADMIT("GetManualAp", in, out);
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    if (!modes.IsManualMode()) return true;
    // The current access point, which manual mode keeps.
    CAPInfoMapLocker locker;
    return Describe(modes.GetDefaultAP(), in.GetIntKey(), out);
}

bool CZuvoEngInt::GetConnectionBandwidth(const CIntKey& in, CBandwidth* out) {
    ZUVO_NUCLEUS_ADMIT("GetConnectionBandwidth", in, out);
    int32_t bandwidth = 0;
    if (CDatabaseManager::GetInstance().GetDefaultAP()) {
        // Truncated toward zero; a rate beyond the field's range is its largest value.
        const float rate = CDetectionManager::GetInstance().GetHttpRate();
        constexpr float kMax = static_cast<float>(std::numeric_limits<int32_t>::max());
        bandwidth = rate >= kMax ? std::numeric_limits<int32_t>::max() : rate > 0 ? static_cast<int32_t>(rate) : 0;
    } else {
        CORE_TRACE(LOG_LEVEL_TRACE, trace::NO_CURRENT_AP, "");
    }
    out->SetBandwidth(bandwidth);
    return true;
}

bool CZuvoEngInt::GetPreferredApList(const CIntKey& in, CApInfoVec* out) {
    ZUVO_NUCLEUS_ADMIT("GetPreferredApList", in, out);
    const bool withKeys = CClientSessions::GetInstance().ReadsNetworkKeys(in.GetIntKey());
    std::vector<SPreferedName> names;
    CAPDatabase& database = CAPDatabase::GetInstance();
    database.GetPreferedApList(&names);
    std::vector<CApInfo> list;
    list.reserve(names.size());
    for (const SPreferedName& name : names) {
        CApInfo record;
        const WCHAR* wide = name.name.c_str();
        ::CSsid ssid;
        ssid = wide;
        bool built = false;
        {
            CAPInfoMapLocker locker;
            built = utils::CreateApInfo(database.GetAPBySSID(ssid), &record, withKeys);
        }
        if (!built) {
            // Not in range or not seen yet: the profile's name only.
            std::string narrow;
            for (const WCHAR* c = wide; c && *c; ++c) narrow += static_cast<char>(*c & 0xFF);
            record.SetSsid(narrow);
            record.SetBssid("000000000000");
        }
        list.push_back(std::move(record));
    }
    out->SetApInfoVec(list);
    return true;
}

bool CZuvoEngInt::GetSeenApList(const CApType& in, CApInfoVec* out) {
    ZUVO_NUCLEUS_ADMIT("GetSeenApList", in, out);
    const EAP_TYPE type = in.GetApType();
    const bool withKeys = CClientSessions::GetInstance().ReadsNetworkKeys(in.GetIntKey());
    std::vector<CApInfo> list;
    CAPInfoMapLocker locker;
    // The map's order: ascending MAC address.
    for (const auto& entry : CAPDatabase::GetInstance().GetAPInfoMap_WithoutLock()) {
        if (!entry.second || !KeptFor(type, entry.second)) continue;
        CApInfo record;
        if (utils::CreateApInfo(entry.second, &record, withKeys)) list.push_back(std::move(record));
    }
    out->SetApInfoVec(list);
    return true;
}

bool CZuvoEngInt::GetConnectionMode(const CIntKey& in, CConnectionMode* out) {
    ZUVO_NUCLEUS_ADMIT("GetConnectionMode", in, out);
    // First rule wins: disconnected and idle are manual modes too.
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    if (modes.IsDisconnectedMode()) out->SetConnectionMode(CONNECTION_MODE_DISCONNECTED);
    else if (modes.IsIdleMode()) out->SetConnectionMode(CONNECTION_MODE_IDLE);
    else if (modes.IsManualMode()) out->SetConnectionMode(CONNECTION_MODE_MANUAL);
    else out->SetConnectionMode(CONNECTION_MODE_AUTOMATIC);
    return true;
}

bool CZuvoEngInt::GetLocation(const CIntKey& in, CApLocation* out) {
    ZUVO_NUCLEUS_ADMIT("GetLocation", in, out);
    double lat = 0.0, lon = 0.0;
    {
        CAPInfoMapLocker locker;
        if (const SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP()) {
            lat = ap->m_location.GetLocationLat();
            lon = ap->m_location.GetLocationLong();
        } else {
            CORE_TRACE(LOG_LEVEL_TRACE, trace::NO_CURRENT_AP, "");
        }
    }
    out->SetLat(lat);
    out->SetLong(lon);
    return true;
}

bool CZuvoEngInt::GetRoamAP(const CIntKey& in, CConnectionStatus* out) {
    ZUVO_NUCLEUS_ADMIT("GetRoamAP", in, out);
    CAPInfoMapLocker locker;
    const SAPInfo* ap = CDrvResource::GetInstance().GetCurrRoamAP();
    CApInfo record;
    if (!Describe(ap, in.GetIntKey(), &record)) return false;
    out->SetApInfo(record);
    // The engine's connection states carry the interface's numbers.
    const auto state = static_cast<int32_t>(ap->m_runtime.GetAPConState());
    if (state >= CONNECTION_STATUS_IDLE && state <= CONNECTION_STATUS_CONNECTED)
        out->SetConnectionStatus(static_cast<ECONNECTION_STATUS>(state));
    return true;
}

bool CZuvoEngInt::GetZuvoVersion(const CIntKey& in, CZuvoVersion* out) {
    ZUVO_NUCLEUS_ADMIT("GetZuvoVersion", in, out);
    out->SetVersion(kVersion);
    out->SetVersionStr(kVersionText);
    return true;
}

bool CZuvoEngInt::SetStartupMode(const CStartupMode& in, CErrorCode* out) {
    ZUVO_NUCLEUS_ADMIT("SetStartupMode", in, out);
    // Read at the next start of the engine, not now.
    const ESTARTUP_MODE mode = in.GetStartupMode();
    if (mode == STARTUP_MODE_AUTOMATIC || mode == STARTUP_MODE_IDLE)
        CMachineProperty(kStartupModeValue, NRegEntries::APP_PROP_PATH).Set(DWORD{mode == STARTUP_MODE_IDLE ? 1u : 0u});
    return true;
}

bool CZuvoEngInt::GetStartupMode(const CIntKey& in, CStartupMode* out) {
    ZUVO_NUCLEUS_ADMIT("GetStartupMode", in, out);
    const DWORD value = static_cast<DWORD>(CMachineProperty(kStartupModeValue, NRegEntries::APP_PROP_PATH));
    out->SetStartupMode(value == 1 ? STARTUP_MODE_IDLE : STARTUP_MODE_AUTOMATIC);
    return true;
}

}  // namespace zuvo::zuvoeng
