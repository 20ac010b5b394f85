#include "CCcmpAccessReq.h"

#include "CCMPReqStrings.h"
#include "CLogger.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "CcmpFill.h"

namespace {
constexpr unsigned FILE_ID = 502;
}

CCcmpAccessReq::CCcmpAccessReq()
    : CCcmpSrvReq(NCcmp::CCMP_TYPE_ACCESS), m_ssid(NCcmp::IE_SSID, true), m_bssid(NCcmp::IE_BSSID, true) {
    SetElements({&m_ssid, &m_bssid});
}

CCcmpAccessReq::~CCcmpAccessReq() = default;

void CCcmpAccessReq::PrepareReq(const CSsid& ssid, const CMacAddr& bssid) {
    m_ssid.Assign(NCcmpFill::Bytes(ssid), NCcmp::SSID_SIZE);
    m_bssid.Assign(NCcmpFill::Bytes(bssid), NCcmp::MAC_SIZE);
}

void CCcmpAccessReq::Trace() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    const std::string ssid = NCcmpFill::Printable(m_ssid.Payload(),
                                                  CSsid::Size(reinterpret_cast<const char*>(m_ssid.Payload())));
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 7302, "%S|%u|%u|%s|%s|",
                    CCMPReqStrings[GetCCMPType()], static_cast<unsigned>(GetCCMPType()), GetCCMPPacketLength(),
                    ssid.c_str(), NCcmpFill::Hex(m_bssid.Payload(), NCcmp::MAC_SIZE).c_str());
}
