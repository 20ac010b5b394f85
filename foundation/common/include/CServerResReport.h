// One event of the engine's server resource, with one 32-bit value.
#pragma once

#include <cstdint>

#include "CBaseReport.h"

// Kinds of server-resource events; the connection engine chooses the values
// (stored in 8 bits), the record only carries them.
enum EServerResReportType : uint8_t {};

class COMMON_API CServerResReport : public CBaseReport {
public:
    explicit CServerResReport(EServerResReportType kind);
    CServerResReport(const CServerResReport& other);
    ~CServerResReport() override;

    EServerResReportType GetReportType() const { return m_kind; }
    void SetData(DWORD data) { m_data = data; }
    DWORD GetData() const { return m_data; }

private:
    EServerResReportType m_kind;
    DWORD m_data = 0;
};
