#include "CHTTPReport.h"

#include <cstring>

CHTTPReport::CHTTPReport() : CBaseReport(REPORT_TYPE_HTTP) { std::memset(m_description, 0, sizeof m_description); }

CHTTPReport::CHTTPReport(const CHTTPReport& other) : CBaseReport(other) {
    std::memcpy(m_description, other.m_description, sizeof m_description);
}

CHTTPReport::~CHTTPReport() = default;

void CHTTPReport::SetDescription(const WCHAR* description) { bufferCopy(description, m_description, buf_size); }
