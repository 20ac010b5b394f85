#include "SAPInfo.h"

#include "CLogger.h"
#include "CRuntimeDatabase.h"
#include "FixedText.h"
#include "TraceIds.h"

namespace {
constexpr unsigned FILE_ID = NRecordStoreTrace::FILE_AP_INFO;
constexpr unsigned MSG_SET_HOTSPOT_GATE = 4171;
}  // namespace

void SAPRuntimeParams::SetProvider(const std::u16string& name) {
    m_provider = name;
    m_premiumSpot = !name.empty();
}

void SAPRuntimeParams::SetWISPrData(const std::string& first, const std::string& location, const std::string& loginUrl,
                                    const std::string& abortLoginUrl, const std::string& logoffUrl, const bool& flag) {
    m_wisprFirst = first;
    m_wisprLocation = location;
    m_wisprLoginUrl = loginUrl;
    m_wisprAbortLoginUrl = abortLoginUrl;
    m_wisprLogoffUrl = logoffUrl;
    m_wisprFlag = flag;
}

void SAPRuntimeParams::GetWISPrData(std::string& first, std::string& location, std::string& loginUrl,
                                    std::string& abortLoginUrl, std::string& logoffUrl, bool& flag) const {
    first = m_wisprFirst;
    location = m_wisprLocation;
    loginUrl = m_wisprLoginUrl;
    abortLoginUrl = m_wisprAbortLoginUrl;
    logoffUrl = m_wisprLogoffUrl;
    flag = m_wisprFlag;
}

void SAPRuntimeParams::SetRedirectData(const std::u16string& first, const std::u16string& second) {
    m_redirectFirst = first;
    m_redirectSecond = second;
}

void SAPRuntimeParams::GetRedirectData(std::u16string& first, std::u16string& second) const {
    first = m_redirectFirst;
    second = m_redirectSecond;
}

bool SAPInfo::IsAutoConnectToCP() const {
    if (!IsHotspotGate()) return false;
    const CRuntimeDatabase& settings = CRuntimeDatabase::GetInstance();
    return m_topology.GetAPLoginType() == AP_LOGIN_ACCEPT_TERMS ? settings.GetAutoAccept()
                                                                : settings.GetAutoCredentials();
}

void SAPInfo::SetHotspotGate(EAPCaptiveType type) {
    m_topology.SetServiceType(SERVICE_TYPE_CAPTIVE_PORTAL);
    m_runtime.SetCaptiveType(type);
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled()) {
        NFixedText::SSsidText ssid(m_topology.GetCNRSSID());
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_SET_HOTSPOT_GATE, "%s|%d|",
                        ssid.text, static_cast<int>(type));
    }
}

void SAPInfo::SetNotHotspotGate() {
    m_topology.SetServiceType(SERVICE_TYPE_NONE);
    m_runtime.SetCaptiveType(AP_CAPTIVE_NONE);
}
