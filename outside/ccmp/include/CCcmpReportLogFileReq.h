// The log-file report (CCMP type 3): one trace-dump file, its 9-byte header
// and a value, for the system-log server. The content travels in as many
// content elements as it needs (each at most 65531 bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CCcmpIE.h"
#include "CCcmpSrvReq.h"

struct SLogReport;

class CCMP_API CCcmpReportLogFileReq : public CCcmpSrvReq {
public:
    CCcmpReportLogFileReq();
    ~CCcmpReportLogFileReq() override;

    // Copies the header (a null header sends zeros) and length bytes of
    // content (null content sends none); the caller keeps both.
    void LoadReportParams(const SLogReport* header, uint32_t value, uint16_t length, const unsigned char* content);
    void Trace() const override;

private:
    using ContentIE = CCcmpIE<NCcmp::IE_MAX_PAYLOAD>;

    CCcmpIE<NCcmp::LOG_HEADER_SIZE> m_header;
    CCcmpIE<4> m_value;
    std::vector<std::unique_ptr<ContentIE>> m_content;
    unsigned m_contentLength = 0;
};
