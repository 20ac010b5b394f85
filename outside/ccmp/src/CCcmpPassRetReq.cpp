#include "CCcmpPassRetReq.h"

#include "CCMPReqStrings.h"
#include "CLogger.h"
#include "CMacAddr.h"
#include "CcmpFill.h"

namespace {
constexpr unsigned FILE_ID = 504;
}

CCcmpPassRetReq::CCcmpPassRetReq()
    : CCcmpSrvReq(NCcmp::CCMP_TYPE_PASSWORD_RETRIEVAL),
      m_value(NCcmp::IE_RETRIEVAL_VALUE, true),
      m_user(NCcmp::IE_USER_NAME),
      m_mac(NCcmp::IE_MAC_ADDRESS, true) {
    SetElements({&m_value, &m_user, &m_mac});
}

CCcmpPassRetReq::~CCcmpPassRetReq() = default;

void CCcmpPassRetReq::PrepareReq(uint64_t value, const char* userName, const CMacAddr& mac) {
    m_value.PutU64(0, value);
    m_user.Assign(userName, NCcmpFill::TextLength(userName, NCcmp::USER_NAME_MAX));
    m_mac.Assign(NCcmpFill::Bytes(mac), NCcmp::MAC_SIZE);
}

void CCcmpPassRetReq::Trace() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    const std::string user = NCcmpFill::Printable(m_user.Payload(), m_user.PayloadLength());
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 7304, "%S|%u|%u|%s|%s|",
                    CCMPReqStrings[GetCCMPType()], static_cast<unsigned>(GetCCMPType()), GetCCMPPacketLength(),
                    user.c_str(), NCcmpFill::Hex(m_mac.Payload(), NCcmp::MAC_SIZE).c_str());
}
