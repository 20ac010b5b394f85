#include "CCcmpLoginReq.h"

#include "CCMPReqStrings.h"
#include "CLogger.h"
#include "CSsid.h"
#include "CTopologyBasic.h"
#include "CcmpFill.h"

namespace {
constexpr unsigned FILE_ID = 503;
// What the trace shows in place of the password: the same for every
// password, so that not even its length is told.
constexpr const char* PASSWORD_MASK = "********";
}  // namespace

CCcmpLoginReq::CCcmpLoginReq()
    : CCcmpSrvReq(NCcmp::CCMP_TYPE_LOGIN),
      m_accessPoint(NCcmp::IE_ACCESS_POINT, true),
      m_options(NCcmp::IE_LOGIN_OPTIONS, true),
      m_user(NCcmp::IE_USER_NAME),
      m_password(NCcmp::IE_PASSWORD) {
    SetElements({&m_accessPoint, &m_options, &m_user, &m_password});
}

// The password's bytes do not outlive the request.
CCcmpLoginReq::~CCcmpLoginReq() {
    volatile unsigned char* p = const_cast<unsigned char*>(m_password.Payload());
    for (unsigned i = 0; i < NCcmp::PASSWORD_MAX; ++i) p[i] = 0;
}

void CCcmpLoginReq::PrepareReq(const CTopologyBasic& topology, bool flag, uint32_t value, const char* user,
                               const char* password) {
    NCcmpFill::FillAccessPoint(m_accessPoint, topology);
    m_options.Reset();
    m_options.PutU8(0, flag ? 1 : 0);
    m_options.PutU32(1, value);
    m_user.Assign(user, NCcmpFill::TextLength(user, NCcmp::USER_NAME_MAX));
    m_password.Assign(password, NCcmpFill::TextLength(password, NCcmp::PASSWORD_MAX));
}

void CCcmpLoginReq::Trace() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    const unsigned char* ap = m_accessPoint.Payload();
    const std::string ssid = NCcmpFill::Printable(
        ap + NCcmp::ACCESS_POINT_SSID, CSsid::Size(reinterpret_cast<const char*>(ap + NCcmp::ACCESS_POINT_SSID)));
    const std::string user = NCcmpFill::Printable(m_user.Payload(), m_user.PayloadLength());
    const unsigned char* options = m_options.Payload();
    const unsigned value = static_cast<unsigned>(options[1]) | static_cast<unsigned>(options[2]) << 8 |
                           static_cast<unsigned>(options[3]) << 16 | static_cast<unsigned>(options[4]) << 24;
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 7303, "%S|%u|%u|%s|%s|%u|%u|%s|%s|",
                    CCMPReqStrings[GetCCMPType()], static_cast<unsigned>(GetCCMPType()), GetCCMPPacketLength(),
                    ssid.c_str(), NCcmpFill::Hex(ap + NCcmp::ACCESS_POINT_BSSID, NCcmp::MAC_SIZE).c_str(),
                    static_cast<unsigned>(options[0]), value, user.c_str(), PASSWORD_MASK);
}
