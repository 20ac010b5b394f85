#include "CProtocolReport.h"

const WCHAR* const CProtocolReport::StateStrings[6] = {
    u"Connecting", u"Connected", u"Sending", u"Receiving", u"Canceled by AO", u"Finished",
};

CProtocolReport::CProtocolReport(EReportType type, EReportState state, unsigned id)
    : CBaseReport(type), m_id(id), m_state(state) {}
CProtocolReport::CProtocolReport(const CProtocolReport& other) = default;
CProtocolReport::~CProtocolReport() = default;
