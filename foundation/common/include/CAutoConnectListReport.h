// The auto-connect list in the engine's order of preference.
#pragma once

#include <string>
#include <vector>

#include "CBaseReport.h"

class COMMON_API CAutoConnectListReport : public CBaseReport {
public:
    CAutoConnectListReport();
    CAutoConnectListReport(const CAutoConnectListReport& other);
    ~CAutoConnectListReport() override;

    std::vector<std::string> m_list;
};
