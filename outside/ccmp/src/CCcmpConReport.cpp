#include "CCcmpConReport.h"

#include "CCMPReqStrings.h"
#include "CIPAddr.h"
#include "CLogger.h"
#include "CSsid.h"
#include "CTopologyBasic.h"
#include "CcmpFill.h"

namespace {
constexpr unsigned FILE_ID = 505;
}

CCcmpConReport::CCcmpConReport()
    : CCcmpSrvReq(NCcmp::CCMP_TYPE_CONNECTION_REPORT),
      m_accessPoint(NCcmp::IE_ACCESS_POINT, true),
      m_address(NCcmp::IE_CLIENT_ADDRESS, true),
      m_flags(NCcmp::IE_CLIENT_FLAGS, true) {
    SetElements({&m_accessPoint, &m_address, &m_flags});
}

CCcmpConReport::~CCcmpConReport() = default;

void CCcmpConReport::PrepareReq(const CTopologyBasic& topology, const CIPAddr& clientAddress, uint8_t flags) {
    NCcmpFill::FillAccessPoint(m_accessPoint, topology);
    m_address.Assign(NCcmpFill::Bytes(clientAddress), NCcmp::IPV4_SIZE);
    m_flags.PutU8(0, flags);
}

void CCcmpConReport::Trace() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    const unsigned char* ap = m_accessPoint.Payload();
    const std::string ssid = NCcmpFill::Printable(
        ap + NCcmp::ACCESS_POINT_SSID, CSsid::Size(reinterpret_cast<const char*>(ap + NCcmp::ACCESS_POINT_SSID)));
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 7305, "%S|%u|%u|%s|%s|%s|%u|",
                    CCMPReqStrings[GetCCMPType()], static_cast<unsigned>(GetCCMPType()), GetCCMPPacketLength(),
                    ssid.c_str(), NCcmpFill::Hex(ap + NCcmp::ACCESS_POINT_BSSID, NCcmp::MAC_SIZE).c_str(),
                    NCcmpFill::Dotted(m_address.Payload()).c_str(), static_cast<unsigned>(m_flags.Payload()[0]));
}
