#include "RecordStoreUtils.h"

#include "CLogger.h"
#include "FixedText.h"
#include "SAPInfo.h"
#include "TraceIds.h"

namespace {
constexpr unsigned FILE_ID = NRecordStoreTrace::FILE_RECORD_STORE_UTILS;
constexpr unsigned MSG_TOPOLOGY_FROM_AP_DATA = 4101;

bool IsBlank(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The leading decimal number of text as the C library's integer reading
// takes it: leading blanks and one sign accepted, reading stops at the first
// non-digit, 0 without digits. Wraps rather than overflowing.
uint32_t LeadingNumber(const WCHAR* text) {
    while (IsBlank(*text)) ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
    uint32_t value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - u'0');
    return negative ? 0u - value : value;
}

CIPAddr ParsedOrZero(const WCHAR* text) {
    CIPAddr address;  // all zero; kept when the text does not parse
    RecordStoreUtils::FromWideStringToIpAddr(text, address);
    return address;
}
}  // namespace

namespace RecordStoreUtils {

bool FromWideStringToIpAddr(const WCHAR* text, CIPAddr& out) {
    if (!text) return false;
    unsigned char parts[4];
    const WCHAR* p = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            while (*p && *p != u'.') ++p;
            if (!*p) return false;
            ++p;
        }
        parts[i] = static_cast<unsigned char>(LeadingNumber(p) & 0xFFu);
    }
    out.SetIPAddress(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

void SetTopologyFromApData(SAPInfo& record) {
    const CApDataNewTopology& data = record.m_apData;
    CTopologyBasic& topology = record.m_topology;
    topology.SetCNRID(data.GetCNR());
    topology.SetAccessability(data.GetAccessibilty());
    topology.SetDNS(ParsedOrZero(data.GetDNS()));
    topology.SetServiceType(static_cast<EServiceType>(data.GetServiceType() & 0xFF));
    topology.SetAPCategory(static_cast<EApCategory>(data.GetCategory()));
    topology.SetAPPayType(static_cast<EApCost>(data.GetPayType() & 0xFF));
    topology.SetAPLoginType(static_cast<EApLoginType>(data.GetLoginType() & 0xFF));
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled()) {
        NFixedText::SSsidText ssid(topology.GetCNRSSID());
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_TOPOLOGY_FROM_AP_DATA,
                        "%s|%S|%I64d|%d|%d|%d|%d|", ssid.text, topology.GetMacAddress().ToString().c_str(),
                        static_cast<INT64>(topology.GetCNRID()), static_cast<int>(topology.GetServiceType()),
                        static_cast<int>(topology.GetAPCategory()), static_cast<int>(topology.GetAPPayType()),
                        static_cast<int>(topology.GetAPLoginType()));
    }
}

void SetConnectivityParamsFromApData(SAPInfo& record) {
    const CApDataNewTopology& data = record.m_apData;
    CApConectivityParams& connectivity = record.m_connectivity;
    connectivity.SetNumOfConnectedUsers(static_cast<WORD>(data.GetConnectedUsers()));
    connectivity.SetExternalIPAddr(ParsedOrZero(data.GetExterntalIp()));
    connectivity.SetClientIPAddress(ParsedOrZero(data.GetClientIpAddr()));
    connectivity.SetSystemQuality(data.GetSysQuality());
}

void SetLocationParamsFromApData(SAPInfo& record) {
    const CApDataNewTopology& data = record.m_apData;
    record.m_location.SetLocationLat(data.GetLatitude());
    record.m_location.SetLocationLong(data.GetLongitude());
    record.m_location.SetMappingType(static_cast<EMappingType>(data.GetMapType() & 0xFF));
}

}  // namespace RecordStoreUtils
