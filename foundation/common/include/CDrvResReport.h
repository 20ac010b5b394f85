// One step of a driver operation (scan, association, DHCP, profiles).
#pragma once

#include <cstdint>

#include "CBaseReport.h"
#include "CSsid.h"
#include "CZuvoString.h"

// States of a driver operation; the connection engine chooses the values
// (stored in 8 bits), the record only carries them.
enum EDrvResReportState : uint8_t {};

class COMMON_API CDrvResReport : public CBaseReport {
public:
    explicit CDrvResReport(EDrvResReportState state);
    CDrvResReport(const CDrvResReport& other);
    ~CDrvResReport() override;

    EDrvResReportState GetReportType() const { return m_state; }
    void SetStatus(WORD status) { m_status = status; }
    WORD GetStatus() const { return m_status; }
    void SetAOID(DWORD id) { m_aoId = id; }
    DWORD GetAOID() const { return m_aoId; }
    void SetSSID(const CSsid& ssid) { m_ssid = ssid; }
    CSsid GetSSID() const { return m_ssid; }
    // A null text stores an empty one.
    void SetDetails(const WCHAR* details) { m_details = details; }
    CZuvoString GetDetails() const { return m_details; }
    void SetAOTime(DWORD ms) { m_aoTime = ms; }
    DWORD GetAOTime() const { return m_aoTime; }

private:
    EDrvResReportState m_state;
    WORD m_status = 0;
    DWORD m_aoId = 0;
    CSsid m_ssid;
    CZuvoString m_details;
    DWORD m_aoTime = 0;
};
