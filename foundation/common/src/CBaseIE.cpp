#include "CBaseIE.h"

#include <bit>
#include <cstring>

#include "CLogger.h"

// The IE objects are sent as their own bytes, which must be the wire's order.
static_assert(std::endian::native == std::endian::little);

namespace {
constexpr unsigned FILE_ID = 268;
}

CBaseIE::CBaseIE(uint16_t id) : m_id(id), m_length(0) {}
CBaseIE::CBaseIE(const CBaseIE& other) = default;
CBaseIE& CBaseIE::operator=(const CBaseIE& other) = default;

unsigned char* CBaseIE::Serialize(unsigned char* destination) const {
    std::memcpy(destination, this, m_length);
    return destination + m_length;
}

void CBaseIE::Trace() const {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 902, "%d|%d|", static_cast<int>(m_id),
                        static_cast<int>(m_length));
}
