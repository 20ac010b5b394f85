#include "CCcmpReportLogFileReq.h"

#include <new>

#include "CCMPReqStrings.h"
#include "CLogger.h"
#include "SLogReport.h"

namespace {
constexpr unsigned FILE_ID = 506;
}

CCcmpReportLogFileReq::CCcmpReportLogFileReq()
    : CCcmpSrvReq(NCcmp::CCMP_TYPE_LOG_FILE_REPORT), m_header(NCcmp::IE_LOG_HEADER), m_value(NCcmp::IE_LOG_VALUE) {
    LoadReportParams(nullptr, 0, 0, nullptr);
}

CCcmpReportLogFileReq::~CCcmpReportLogFileReq() = default;

void CCcmpReportLogFileReq::LoadReportParams(const SLogReport* header, uint32_t value, uint16_t length,
                                             const unsigned char* content) {
    m_header.Reset();
    if (header) m_header.PutBytes(0, header->bytes, NCcmp::LOG_HEADER_SIZE);
    m_value.Reset();
    m_value.PutU32(0, value);
    if (!content) length = 0;
    // The content in pieces of at most one element's payload; an empty file
    // still sends one (empty) content element, which the packet requires.
    m_content.clear();
    unsigned done = 0;
    do {
        const unsigned piece = length - done < NCcmp::IE_MAX_PAYLOAD ? length - done : NCcmp::IE_MAX_PAYLOAD;
        auto ie = std::make_unique<ContentIE>(NCcmp::IE_LOG_CONTENT);
        ie->Assign(content ? content + done : nullptr, piece);
        m_content.push_back(std::move(ie));
        done += piece;
    } while (done < length);
    m_contentLength = length;
    // 65535 content bytes at most: two pieces.
    const CBaseIE* elements[MAX_ELEMENTS] = {&m_header, &m_value};
    unsigned count = 2;
    for (const auto& ie : m_content) elements[count++] = ie.get();
    SetElements(elements, count);
}

void CCcmpReportLogFileReq::Trace() const {
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    SLogReport header;
    for (unsigned i = 0; i < NCcmp::LOG_HEADER_SIZE; ++i) header.bytes[i] = m_header.Payload()[i];
    const unsigned char* v = m_value.Payload();
    const unsigned value = static_cast<unsigned>(v[0]) | static_cast<unsigned>(v[1]) << 8 |
                           static_cast<unsigned>(v[2]) << 16 | static_cast<unsigned>(v[3]) << 24;
    logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, 7306, "%S|%u|%u|%u|%u|%u|%u|%u|",
                    CCMPReqStrings[GetCCMPType()], static_cast<unsigned>(GetCCMPType()), GetCCMPPacketLength(),
                    static_cast<unsigned>(header.Word()), header.Dword(), static_cast<unsigned>(header.Byte()), value,
                    m_contentLength);
}
