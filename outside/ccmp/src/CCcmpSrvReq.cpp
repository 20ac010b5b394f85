#include "CCcmpSrvReq.h"

#include "CBaseIE.h"
#include "CCMPReqStrings.h"
#include "CLogger.h"
#include "CcmpFormat.h"

namespace {
constexpr unsigned FILE_ID = 501;
}

CCcmpSrvReq::CCcmpSrvReq(uint16_t type) : m_type(type) {}

CCcmpSrvReq::~CCcmpSrvReq() = default;

void CCcmpSrvReq::SetElements(std::initializer_list<const CBaseIE*> elements) {
    SetElements(elements.begin(), static_cast<unsigned>(elements.size()));
}

void CCcmpSrvReq::SetElements(const CBaseIE* const* elements, unsigned count) {
    m_count = count < MAX_ELEMENTS ? count : MAX_ELEMENTS;
    for (unsigned i = 0; i < m_count; ++i) m_elements[i] = elements[i];
}

unsigned CCcmpSrvReq::GetCCMPPacketLength() const {
    unsigned length = 1;  // the element count
    for (unsigned i = 0; i < m_count; ++i) length += m_elements[i]->GetLength();
    return length;
}

unsigned char* CCcmpSrvReq::Serialize(unsigned char* destination) const {
    *destination++ = static_cast<unsigned char>(m_count);
    for (unsigned i = 0; i < m_count; ++i) destination = m_elements[i]->Serialize(destination);
    return destination;
}

void CCcmpSrvReq::Trace() const {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 7301, "%S|%u|%u|",
                        CCMPReqStrings[m_type], static_cast<unsigned>(m_type), GetCCMPPacketLength());
}
