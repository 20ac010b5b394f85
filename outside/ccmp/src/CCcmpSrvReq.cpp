#include "CCcmpSrvReq.h"

#include <utility>

#include "CBaseIE.h"
#include "CCMPReqStrings.h"
#include "CLogger.h"
#include "CcmpFormat.h"

namespace {
constexpr unsigned FILE_ID = 501;
}

CCcmpSrvReq::CCcmpSrvReq(uint16_t type) : m_type(type) {}

CCcmpSrvReq::~CCcmpSrvReq() = default;

void CCcmpSrvReq::SetElements(std::vector<const CBaseIE*> elements) { m_elements = std::move(elements); }

unsigned CCcmpSrvReq::GetCCMPPacketLength() const {
    unsigned length = 1;  // the element count
    for (const CBaseIE* ie : m_elements) length += ie->GetLength();
    return length;
}

unsigned char* CCcmpSrvReq::Serialize(unsigned char* destination) const {
    // No request has anywhere near 255 elements (the log-file report, the
    // longest, has four).
    *destination++ = static_cast<unsigned char>(m_elements.size());
    for (const CBaseIE* ie : m_elements) destination = ie->Serialize(destination);
    return destination;
}

void CCcmpSrvReq::Trace() const {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 7301, "%S|%u|%u|",
                        CCMPReqStrings[m_type], static_cast<unsigned>(m_type), GetCCMPPacketLength());
}
