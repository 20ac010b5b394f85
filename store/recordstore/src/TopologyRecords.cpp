// The plain value records of an access point's topology.
#include "CAcnrInf.h"
#include "CApAddressInformation.h"
#include "CApConectivityParams.h"
#include "CApDataNewTopology.h"
#include "CApLocation.h"
#include "CApMeasure.h"
#include "CApWisprInformation.h"
#include "CLogger.h"
#include "CTopologyBasic.h"
#include "FixedText.h"
#include "TraceIds.h"

namespace {
constexpr unsigned FILE_ID = NRecordStoreTrace::FILE_TOPOLOGY_RECORDS;
constexpr unsigned MSG_TOPOLOGY = 4111;
constexpr unsigned MSG_CONNECTIVITY = 4112;
constexpr unsigned MSG_LOCATION = 4113;
constexpr unsigned MSG_LOCATION_RES = 4114;
constexpr unsigned MSG_MEASURE = 4115;

std::string Narrow(const CZuvoString& text) {
    std::string out;
    for (const WCHAR* p = text.c_str(); *p; ++p) out += *p < 256 ? static_cast<char>(*p) : '?';
    return out;
}
}  // namespace

CTopologyBasic::CTopologyBasic()
    : m_cnrId(0),
      m_networkBand(ROUTER_TYPE_INFRASTRUCTURE),
      m_encryptType(ENC_TYPE_NONE),
      m_encryptionKey(0),
      m_accessibility(ACCESSIBILITY_NOT_MEASURED),
      m_serviceType(SERVICE_TYPE_NONE),
      m_category(AP_CATEGORY_NONE),
      m_payType(AP_COST_UNKNOWN),
      m_loginType(AP_LOGIN_NONE),
      m_retrieveCacheFlag(0) {}

CZuvoString CTopologyBasic::AccessibilityToString() const {
    switch (m_accessibility) {
    case ACCESSIBILITY_NOT_MEASURED: return CZuvoString(u"NO_MEASURE");
    case ACCESSIBILITY_UNDEFINED: return CZuvoString(u"");
    case ACCESSIBILITY_NO_INTERNET: return CZuvoString(u"NO_INTERNET");
    case ACCESSIBILITY_INTERNET: return CZuvoString(u"INTERNET");
    default: return CZuvoString(u"NOT_DEFINED");
    }
}

CZuvoString CTopologyBasic::EncryptionToString() const {
    static const WCHAR* const names[] = {u"None", u"Enc", u"Wep", u"WPA", u"WPA2"};
    return CZuvoString(m_encryptType < 5 ? names[m_encryptType] : u"Unknown");
}

void CTopologyBasic::Print() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    NFixedText::SSsidText ssid(m_ssid);
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_TOPOLOGY,
                    "%I64d|%s|%S|%x|%d|%S|%d|%d|%d|%S|%S|%S|%S|", static_cast<INT64>(m_cnrId), ssid.text,
                    m_bssid.ToString().c_str(), 0, static_cast<int>(m_networkBand), AccessibilityToString().c_str(),
                    static_cast<int>(m_serviceType), static_cast<int>(m_encryptType), static_cast<int>(m_encryptionKey),
                    m_defaultGateway.ToString().c_str(), m_subnetMask.ToString().c_str(), m_dns.ToString().c_str(),
                    m_routerMac.ToString().c_str());
}

void CApConectivityParams::Print() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    std::string client = Narrow(m_clientIp.ToString());
    std::string external = Narrow(m_externalIp.ToString());
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_CONNECTIVITY,
                    "%d|%s|%s|%d|%d|%d|%d|%d|%d|", 0, client.c_str(), external.c_str(), 0, 0, 0,
                    static_cast<int>(m_systemQuality), static_cast<int>(m_connectedUsers), 0);
}

float CApMeasure::GetNormalRssi() const {
    float mark = static_cast<float>((3 * m_rssiAverage) * 0.5 + 145) * 0.1f;
    if (mark > 10.0f) return 10.0f;
    if (mark < 1.0f) return 1.0f;
    return mark;
}

void CApMeasure::Print() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_MEASURE, "%d|%d|%d|%d|%d|%d|",
                    static_cast<int>(m_rssiAverage), 0, 0, 0, 0, 0);
}

void CApLocation::Print() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    std::string lat = NFixedText::FloatText(m_latitude);
    std::string lon = NFixedText::FloatText(m_longitude);
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_LOCATION, "%d|%d|%s|%s|%d|", 0, 0,
                    lat.c_str(), lon.c_str(), static_cast<int>(m_mappingType));
}

void CApLocationRes::Print() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    std::string lat = NFixedText::FloatText(m_latitude);
    std::string lon = NFixedText::FloatText(m_longitude);
    // The six texts that close the record are always empty here.
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_LOCATION_RES,
                    "%d|%d|%s|%s|%d|%d|%s|%s|%s|%s|%s|%s|", 0, 0, lat.c_str(), lon.c_str(),
                    static_cast<int>(m_mappingType), 0, "", "", "", "", "", "");
}

void CApAddressInformation::SetCountry(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_country, COUNTRY_CHARS - 1, text, length);
}
void CApAddressInformation::SetState(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_state, STATE_CHARS - 1, text, length);
}
void CApAddressInformation::SetCity(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_city, CITY_CHARS - 1, text, length);
}
void CApAddressInformation::SetAddress(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_address, ADDRESS_CHARS - 1, text, length);
}
void CApAddressInformation::Nullify() { m_country[0] = m_state[0] = m_city[0] = m_address[0] = 0; }

void CApWisprInformation::SetNetworkId(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_networkId, TEXT_CHARS - 1, text, length);
}
void CApWisprInformation::SetLocation(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_location, TEXT_CHARS - 1, text, length);
}
void CApWisprInformation::SetLoginURL(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_loginUrl, TEXT_CHARS - 1, text, length);
}
void CApWisprInformation::SetAbortLoginURL(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_abortLoginUrl, TEXT_CHARS - 1, text, length);
}
void CApWisprInformation::SetLogoutURL(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_logoutUrl, TEXT_CHARS - 1, text, length);
}
void CApWisprInformation::Nullify() {
    m_networkId[0] = m_location[0] = m_loginUrl[0] = m_abortLoginUrl[0] = m_logoutUrl[0] = 0;
}

void CApDataNewTopology::SetDNS(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_dns, DNS_CHARS - 1, text, length);
}
void CApDataNewTopology::SetClientIpAddr(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_clientIp, CLIENT_IP_KEPT, text, length);
}
void CApDataNewTopology::SetWISPrNetworkId(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_wisprNetworkId, WISPR_ID_CHARS - 1, text, length);
}
void CApDataNewTopology::SetApDescription(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_description, DESCRIPTION_CHARS - 1, text, length);
}
void CApDataNewTopology::SetApName(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_name, NAME_CHARS - 1, text, length);
}
void CApDataNewTopology::SetOrganization(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_organization, ORGANIZATION_CHARS - 1, text, length);
}
void CApDataNewTopology::SetExterntalIp(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_externalIp, EXTERNAL_IP_CHARS - 1, text, length);
}
void CApDataNewTopology::SetApURL(const WCHAR* text, unsigned length) {
    NFixedText::Set(m_url, URL_CHARS - 1, text, length);
}
void CApDataNewTopology::Nullify() {
    CApAddressInformation::Nullify();
    m_dns[0] = m_clientIp[0] = m_wisprNetworkId[0] = m_description[0] = m_name[0] = m_organization[0] =
        m_externalIp[0] = m_url[0] = 0;
}
