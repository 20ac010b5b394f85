#include "CDownloadReport.h"

#include <cstring>

CDownloadReport::CDownloadReport() : CBaseReport(REPORT_TYPE_DOWNLOAD) {
    std::memset(m_description, 0, sizeof m_description);
}

CDownloadReport::CDownloadReport(const CDownloadReport& other) : CBaseReport(other) {
    std::memcpy(m_description, other.m_description, sizeof m_description);
}

CDownloadReport::~CDownloadReport() = default;

void CDownloadReport::SetDescription(const WCHAR* description) { bufferCopy(description, m_description, buf_size); }
