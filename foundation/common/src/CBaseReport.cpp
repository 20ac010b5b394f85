#include "CBaseReport.h"

#include "NTimeMan.h"

CBaseReport::CBaseReport(EReportType type) : m_bootTime(NTimeMan::GetMilliSecSinceBoot()), m_type(type) {
    WCHAR time[257] = {};
    NTimeMan::GetCurrTimeAsString(time);
    m_time = time;
}

CBaseReport::CBaseReport(const CBaseReport& other) = default;
CBaseReport::~CBaseReport() = default;

void CBaseReport::bufferCopy(const WCHAR* source, WCHAR* destination, unsigned capacity) {
    if (!destination || capacity == 0) return;
    unsigned n = 0;
    if (source)
        for (; n + 1 < capacity && source[n]; ++n) destination[n] = source[n];
    destination[n] = 0;
}
